// Where the updater's installer is fetched from and where it is saved: a file in the user's
// downloads folder, never replacing a file already there.
#pragma once

#include <QString>
#include <QUrl>

// The installer's download URL for the manifest's file field: a URL with a scheme as it is,
// otherwise `filePrefix` + the trimmed name percent-encoded and resolved against `baseURL`.
// Throws AppUpdateError emptyInstallerFileName for a blank field or when no URL results.
QUrl installerURL(const QString& fileField, const QString& filePrefix, const QUrl& baseURL);

// The name the installer is saved under: the last path component of the trimmed file field
// (of the URL's path when the field is a URL with a scheme). Throws AppUpdateError
// emptyInstallerFileName when that is empty, "." or "..", so a name never leaves the folder,
// and refusedInstallerFileName for a name starting with a dot, holding a control or
// bidirectional formatting character (NUL included), or longer than 255 bytes.
QString installerFileName(const QString& fileField);

// The user's downloads folder as the platform reports it, else ~/Downloads.
QString platformDownloadsFolder();

// Creates `folder` with its missing parents. Throws FileSystemError ("create").
void createDownloadsFolder(const QString& folder);

// The name tried after `name` was taken, for attempt 1, 2, ... 999: "Setup (1).pkg",
// "Setup (2).pkg", ... ("Notes (1)" without an extension; a compressed tar archive keeps both
// suffixes, "a-1.2.tar.gz" giving "a-1.2 (1).tar.gz"), as file managers number a copy.
// Beyond 999, a random UUID, "-" and `name`.
QString numberedInstallerName(const QString& name, int attempt);

// Moves `source` into `folder` as `name`, or as the first numbered name that is free. The
// move itself refuses to replace anything, so a file that appears between two attempts is
// never overwritten: the next name is tried instead. `source` must be on the same file
// system as `folder`. Returns the saved file's path. Throws FileSystemError ("move").
QString moveInstallerIntoPlace(const QString& source, const QString& folder, const QString& name);
