#include "appupdate/installer_location.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>
#include <filesystem>
#include <system_error>

#include "appupdate/app_update_error.h"
#include "firmware/file_system_error.h"
#include "firmware/firmware_file_url.h"
#include "firmware/visible_text.h"

namespace {

constexpr int kLastNumberedAttempt = 999;
// The longest file name Linux file systems take, in bytes.
constexpr qsizetype kNameMax = 255;
constexpr QStringView kTarSuffix = u".tar";

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error).c_str());
}

// Renames without replacing an existing target. Returns 0 or an errno value.
int renameNoReplace(const QByteArray& source, const QByteArray& target) {
    const char* from = source.constData();
    const char* to = target.constData();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // File systems (and kernels) without the flag: a hard link fails just as well on an
    // existing target, and the source is dropped once the link stands.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

}  // namespace

QUrl installerURL(const QString& fileField, const QString& filePrefix, const QUrl& baseURL) {
    const QString name = fileField.trimmed();
    if (name.isEmpty()) throw AppUpdateError::emptyInstallerFileName();

    const QUrl complete(name, QUrl::StrictMode);
    if (complete.isValid() && !complete.scheme().isEmpty()) return complete;

    const std::optional<QUrl> resolved = resolveFileURL(filePrefix + name, baseURL);
    if (!resolved) throw AppUpdateError::emptyInstallerFileName();
    return *resolved;
}

QString installerFileName(const QString& fileField) {
    const QString trimmed = fileField.trimmed();
    QString path = trimmed;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) path = url.path(QUrl::FullyDecoded);

    // A trailing slash names the directory before it, as path APIs take it.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    const QString name = components.isEmpty() ? QString() : components.last();
    if (name.isEmpty() || name == u"." || name == u"..") {
        throw AppUpdateError::emptyInstallerFileName();
    }
    // A hidden file could be a shell's or a program's settings ("~/.bashrc"); control and
    // direction-changing characters make a name look like another; a NUL would end it early.
    if (name.startsWith(u'.') || hasInvisibleCharacters(name) ||
        QFile::encodeName(name).size() > kNameMax) {
        throw AppUpdateError::refusedInstallerFileName(name);
    }
    return name;
}

QString platformDownloadsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!folder.isEmpty()) return folder;
    return QDir::homePath() + QStringLiteral("/Downloads");
}

void createDownloadsFolder(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        throw FileSystemError(FileSystemError::Operation::createFolder, folder,
                              QString::fromLocal8Bit(error.message().c_str()));
    }
}

// Where the extension starts in `name`, or -1. A leading dot starts a hidden file's name, not
// an extension, and a trailing dot has none after it; a compressed tar archive's extension is
// both suffixes (".tar.gz"), since the stem alone would name a different kind of file.
qsizetype extensionStart(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return -1;
    const QStringView stem = QStringView(name).left(dot);
    if (stem.endsWith(kTarSuffix, Qt::CaseInsensitive) && stem.size() > kTarSuffix.size()) {
        return dot - kTarSuffix.size();
    }
    return dot;
}

QString numberedInstallerName(const QString& name, int attempt) {
    if (attempt > kLastNumberedAttempt) {
        return QUuid::createUuid().toString(QUuid::WithoutBraces) + u'-' + name;
    }
    const qsizetype extension = extensionStart(name);
    const QString number = QStringLiteral(" (%1)").arg(attempt);
    if (extension < 0) return name + number;
    return name.left(extension) + number + name.mid(extension);
}

QString moveInstallerIntoPlace(const QString& source, const QString& folder, const QString& name) {
    const QByteArray encodedSource = QFile::encodeName(source);
    const QDir directory(folder);
    for (int attempt = 0;; ++attempt) {
        const QString candidate = attempt == 0 ? name : numberedInstallerName(name, attempt);
        const QString target = directory.filePath(candidate);
        const int error = renameNoReplace(encodedSource, QFile::encodeName(target));
        if (error == 0) return target;
        // Only the one UUID name is tried after the numbered ones.
        if (error != EEXIST || attempt > kLastNumberedAttempt) {
            throw FileSystemError(FileSystemError::Operation::moveFile, target,
                                  systemReason(error));
        }
    }
}
