// A failed file operation (create a folder, remove, move) with the system's reason.
#pragma once

#include <QString>

#include "updater_error.h"

class FileSystemError final : public UpdaterError {
  public:
    // "create", "remove", "move", ...
    FileSystemError(const char* operation, QString description)
        : UpdaterError(std::move(description)), operation_(operation) {}

    const char* typeName() const noexcept override { return "FileSystemError"; }
    const char* caseName() const noexcept override { return operation_; }

  private:
    const char* operation_;
};
