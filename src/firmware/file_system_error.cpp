/*
 * Builds the user-facing sentence for a failed file operation and maps each operation to a short
 * case name. The public constructor composes the description from the operation, path and reason.
 * It passes that description through the Described tag to the private constructor, which stores it
 * in UpdaterError along with the raw reason. noPrivateFolder takes that private path directly,
 * with its own sentence and an empty reason.
 */
#include "firmware/file_system_error.h"

#include <QCoreApplication>

#include "firmware/visible_text.h"

namespace {

using Operation = FileSystemError::Operation;

// The texts are in English; the window's translator, when one is installed, gives them in the
// user's language.
QString describe(Operation operation, const QString& path, const QString& reason) {
    const QString shown = visibleText(path);
    switch (operation) {
        case Operation::createFolder:
            //: %1 is the folder, %2 the system's reason
            return QCoreApplication::translate("FileSystemError",
                                               "The folder %1 could not be created: %2")
                .arg(shown, reason);
        case Operation::createFile:
            //: %1 is the folder, %2 the system's reason
            return QCoreApplication::translate("FileSystemError",
                                               "No file could be created in %1: %2")
                .arg(shown, reason);
        case Operation::writeFile:
            //: %1 is the file, %2 the system's reason
            return QCoreApplication::translate("FileSystemError",
                                               "The file %1 could not be written: %2")
                .arg(shown, reason);
        case Operation::removeFile:
            //: %1 is the file, %2 the system's reason
            return QCoreApplication::translate("FileSystemError",
                                               "The old file %1 could not be removed: %2")
                .arg(shown, reason);
        case Operation::moveFile:
            //: %1 is the file's new name, %2 the system's reason
            return QCoreApplication::translate("FileSystemError",
                                               "The file could not be saved as %1: %2")
                .arg(shown, reason);
    }
    // Reached only for a value outside the enumeration; the bare system reason then serves as the
    // description.
    return reason;
}

}  // namespace

// describe runs before the base class is built, so the finished sentence reaches UpdaterError in
// one step.
FileSystemError::FileSystemError(Operation operation, const QString& path, QString reason)
    : FileSystemError(Described{}, operation, describe(operation, path, reason), reason) {}

FileSystemError::FileSystemError(Described, Operation operation, QString description,
                                 const QString& reason)
    : UpdaterError(std::move(description)), operation_(operation), reason_(reason) {}

// Reports as createFolder, so caseName gives "create"; it carries no path and an empty reason().
FileSystemError FileSystemError::noPrivateFolder() {
    return FileSystemError(
        Described{}, Operation::createFolder,
        QCoreApplication::translate("FileSystemError",
                                    "No private temporary folder could be found for the download"),
        QString());
}

const char* FileSystemError::caseName() const noexcept {
    switch (operation_) {
        // Creating a folder and creating a file share one case name.
        case Operation::createFolder:
        case Operation::createFile:
            return "create";
        case Operation::writeFile:
            return "write";
        case Operation::removeFile:
            return "remove";
        case Operation::moveFile:
            return "move";
    }
    // Fallback for a value outside the enumeration.
    return "create";
}
