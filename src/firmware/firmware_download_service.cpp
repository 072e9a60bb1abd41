#include "firmware/firmware_download_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/image_container.h"
#include "firmware/file_system_error.h"
#include "firmware/firmware_file_url.h"
#include "firmware/network_cause.h"
#include "firmware/network_error.h"
#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"

namespace {

using Workflow = FirmwareUpdateWorkflowError;

// Awaits a transfer. Stopping the task aborts the request, which the HTTP client reports as
// a cancelled NetworkError: that is the task's cancellation, not a network problem.
template <typename T>
QCoro::Task<T> awaitTransfer(QCoro::Task<T> transfer, std::stop_token stop) {
    try {
        co_return co_await std::move(transfer);
    } catch (const NetworkError& error) {
        if (error.isCancelled() && stop.stop_requested()) throw CancellationError();
        throw;
    }
}

template <typename Response>
void checkStatus(const Response& response) {
    const std::optional<int>& statusCode = response.statusCode;
    if (!statusCode) throw Workflow::invalidServerResponse();
    if (*statusCode < 200 || *statusCode > 299) {
        Workflow error = Workflow::serverStatusCode(*statusCode);
        error.setDetail(NetworkCause::forStatus(*statusCode, response.retryAfter));
        throw error;
    }
}

// An image whose end the server did not mark and that does not hold together (its sections'
// digests and sizes are checked) was cut on the way, not damaged on the server.
void refuseCutImage(bool endKnown, const firmware_source& source) {
    if (!endKnown && image_get_product_id(&source) == DEVICE_ERR_INVALID_FIRMWARE)
        throw NetworkCause::cutTransfer();
}

QString sizeText(qint64 bytes) {
    constexpr qint64 kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return QCoreApplication::translate("FirmwareDownloadService", "%1 MiB").arg(bytes / kMiB);
    }
    return QCoreApplication::translate("FirmwareDownloadService", "%1 bytes").arg(bytes);
}

Workflow overSizeLimit(qint64 sizeLimit) {
    return Workflow::imageVerificationFailed(
        //: %1 is a size, e.g. 64 MiB
        QCoreApplication::translate("FirmwareDownloadService",
                                    "Firmware is larger than %1, more than any headset image")
            .arg(sizeText(sizeLimit)));
}

// The downloaded file until it has been moved into place: removed on every way out before.
class DownloadedFile {
  public:
    explicit DownloadedFile(QString path) : path_(std::move(path)) {}
    DownloadedFile(const DownloadedFile&) = delete;
    DownloadedFile& operator=(const DownloadedFile&) = delete;
    ~DownloadedFile() {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    const QString& path() const { return path_; }
    void release() { path_.clear(); }

  private:
    QString path_;
};

// As Qt names its fallback runtime directory; the number when the user has no name.
QString userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QFile::decodeName(found->pw_name);
    }
    return QString::number(uid);
}

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QCoro::Task<FirmwarePayload> downloadIntoMemory(
    std::shared_ptr<const FirmwareDownloadTransport> transport, QUrl url, QUrl origin,
    qint64 sizeLimit, std::stop_token stop, DownloadProgress progress) {
    auto transfer = transport->fetchData(std::move(url), std::move(origin), sizeLimit, stop,
                                         std::move(progress));
    const HttpResponse response = co_await awaitTransfer(std::move(transfer), stop);
    throwIfCancelled(stop);
    checkStatus(response);
    // The transfer stopped at the limit, so the body is not there to be measured.
    if (response.bodyOverLimit) throw overSizeLimit(sizeLimit);
    if (response.body.isEmpty()) throw Workflow::emptyFirmwareData();
    if (response.body.size() > sizeLimit) throw overSizeLimit(sizeLimit);
    refuseCutImage(response.endKnown,
                   {nullptr, reinterpret_cast<const uint8_t*>(response.body.constData()),
                    static_cast<size_t>(response.body.size())});
    co_return FirmwarePayload::memory(response.body);
}

QCoro::Task<FirmwarePayload> downloadIntoFile(
    std::shared_ptr<const FirmwareDownloadTransport> transport, QUrl url, QUrl origin,
    QString directory, qint64 sizeLimit, std::stop_token stop, DownloadProgress progress) {
    // No usable private directory was found: never fall back to the working directory.
    if (directory.isEmpty()) throw FileSystemError::noPrivateFolder();
    auto transfer = transport->downloadFile(std::move(url), std::move(origin), directory, sizeLimit,
                                            stop, std::move(progress));
    const HttpFileResponse response = co_await awaitTransfer(std::move(transfer), stop);
    DownloadedFile downloaded(response.filePath);
    throwIfCancelled(stop);
    checkStatus(response);
    if (response.bodyOverLimit) throw overSizeLimit(sizeLimit);
    const QByteArray nativePathBytes = QFile::encodeName(downloaded.path());
    refuseCutImage(response.endKnown, {nativePathBytes.constData(), nullptr, 0});

    const QString destination =
        QDir(directory).filePath(QString::fromLatin1(FirmwareDownloadService::kTemporaryFileName));
    // A symbolic link at the destination counts as a file there, even a dangling one; removing
    // it removes the link, never what it points to.
    const QFileInfo existing(destination);
    if (existing.exists() || existing.isSymLink()) {
        QFile old(destination);
        if (!old.remove()) {
            throw FileSystemError(FileSystemError::Operation::removeFile, destination,
                                  old.errorString());
        }
    }
    // The new file lies in the same directory, so this is one rename(2): atomic, no copy, and
    // a link that appeared at the destination meanwhile is replaced, not written through.
    std::error_code error;
    std::filesystem::rename(nativePath(downloaded.path()), nativePath(destination), error);
    if (error) {
        throw FileSystemError(FileSystemError::Operation::moveFile, destination,
                              QString::fromLocal8Bit(error.message()));
    }
    downloaded.release();

    if (!QFileInfo::exists(destination)) throw Workflow::downloadedFileMissing();
    co_return FirmwarePayload::file(QUrl::fromLocalFile(destination));
}

}  // namespace

QCoro::Task<HttpResponse> HttpFirmwareTransport::fetchData(QUrl url, QUrl origin, qint64 bodyLimit,
                                                           std::stop_token stop,
                                                           DownloadProgress progress) const {
    const HttpRequestOptions options{.ephemeral = true,
                                     .bodyLimit = bodyLimit,
                                     .origin = std::move(origin),
                                     .progress = std::move(progress)};
    co_return co_await http_->get(std::move(url), options, std::move(stop));
}

QCoro::Task<HttpFileResponse> HttpFirmwareTransport::downloadFile(QUrl url, QUrl origin,
                                                                  QString directory,
                                                                  qint64 bodyLimit,
                                                                  std::stop_token stop,
                                                                  DownloadProgress progress) const {
    HttpRequestOptions options;
    options.bodyLimit = bodyLimit;
    options.origin = std::move(origin);
    options.progress = std::move(progress);
    co_return co_await http_->download(std::move(url), std::move(directory), options,
                                       std::move(stop));
}

QString privateTemporaryDirectory() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    // Qt's own fallback and checks, without the warning Qt prints on every call when the
    // variable is unset: the command line's error output has to stay exactly its own.
    const uid_t uid = ::getuid();
    const QString directory = QDir::tempPath() + QStringLiteral("/runtime-") + userName(uid);
    const QByteArray native = QFile::encodeName(directory);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) return QString();
    // Someone else may have made it first in the shared directory: it must be a real
    // directory of this user's that nobody else can enter.
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != uid) {
        return QString();
    }
    if ((status.st_mode & 0777) != S_IRWXU && ::chmod(native.constData(), S_IRWXU) != 0) {
        return QString();
    }
    return directory;
}

FirmwareDownloadService::FirmwareDownloadService(
    QUrl baseURL, FirmwareStorageMode storageMode,
    std::shared_ptr<const FirmwareDownloadTransport> transport, QString temporaryDirectory,
    qint64 sizeLimit)
    : baseURL(std::move(baseURL)),
      storageMode(storageMode),
      temporaryDirectory(std::move(temporaryDirectory)),
      transport_(std::move(transport)),
      sizeLimit_(sizeLimit) {}

FirmwareDownloadService FirmwareDownloadService::makeDefault(QUrl baseURL,
                                                             std::shared_ptr<HttpClient> http) {
    return FirmwareDownloadService(std::move(baseURL), FirmwareStorageMode::memory,
                                   std::make_shared<HttpFirmwareTransport>(std::move(http)),
                                   privateTemporaryDirectory());
}

QCoro::Task<FirmwarePayload> FirmwareDownloadService::downloadFirmware(
    QString fileName, QUrl baseURL, std::stop_token stop, TransferProgressHandler progress) const {
    // The task may outlive this value (it is freely copied and replaced): take what it needs
    // before the first suspension.
    auto transport = transport_;
    const FirmwareStorageMode mode = storageMode;
    QString directory = temporaryDirectory;
    const qint64 sizeLimit = sizeLimit_;

    throwIfCancelled(stop);
    const QString name = fileName.trimmed();
    if (name.isEmpty()) throw Workflow::emptyFirmwareFileName();
    std::optional<QUrl> url = resolveFileURL(name, baseURL);
    if (!url) throw Workflow::emptyFirmwareFileName();

    // Whatever the outcome, a figure still held back is handed over before this returns.
    struct Relay {
        std::shared_ptr<TransferProgressRelay> relay;
        ~Relay() {
            if (relay) relay->finish();
        }
    } relay{progress ? TransferProgressRelay::create(std::move(progress)) : nullptr};
    DownloadProgress received;
    if (relay.relay) {
        received = [relay = relay.relay](qint64 bytes, qint64 total) {
            relay->report({bytes, std::max<qint64>(total, 0)});
        };
    }

    if (mode == FirmwareStorageMode::memory) {
        co_return co_await downloadIntoMemory(std::move(transport), std::move(*url),
                                              std::move(baseURL), sizeLimit, std::move(stop),
                                              std::move(received));
    }
    co_return co_await downloadIntoFile(std::move(transport), std::move(*url), std::move(baseURL),
                                        std::move(directory), sizeLimit, std::move(stop),
                                        std::move(received));
}
