// A failed file operation (create a folder or a file, write, remove, move) with the path it
// was about and the system's reason. The description is one sentence in the user's language
// where the window installed a translation; the reason stays as the system gives it.
#pragma once

#include <QString>

#include "services/updater_error.h"

class FileSystemError final : public UpdaterError {
  public:
    enum class Operation { createFolder, createFile, writeFile, removeFile, moveFile };

    // `path` is the folder or file concerned; `reason` the system's ("Permission denied").
    FileSystemError(Operation operation, const QString& path, QString reason);
    // No private temporary folder could be found or made for a download.
    static FileSystemError noPrivateFolder();

    Operation operation() const noexcept { return operation_; }
    const QString& reason() const noexcept { return reason_; }

    const char* typeName() const noexcept override { return "FileSystemError"; }
    // "create", "write", "remove" or "move".
    const char* caseName() const noexcept override;

  private:
    struct Described {};
    FileSystemError(Described, Operation operation, QString description, const QString& reason);

    Operation operation_;
    QString reason_;
};
