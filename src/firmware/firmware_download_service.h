// Fetches one firmware image named by the manifest and hands it over in memory or as the
// file update_file.img in a private temporary directory.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <stop_token>

#include "firmware/http_client.h"
#include "services/downloaded_firmware.h"
#include "services/transfer_progress.h"

enum class FirmwareStorageMode { memory, temporaryFile };

// Bytes received and the announced length (-1 when none), on the main thread.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// How image bytes are fetched. Errors: NetworkError.
class FirmwareDownloadTransport {
  public:
    virtual ~FirmwareDownloadTransport() = default;
    // `origin` is the manifest that named the file (the address rule of http_client.h).
    virtual QCoro::Task<HttpResponse> fetchData(QUrl url, QUrl origin, qint64 bodyLimit,
                                                std::stop_token stop,
                                                DownloadProgress progress) const = 0;
    virtual QCoro::Task<HttpFileResponse> downloadFile(QUrl url, QUrl origin, QString directory,
                                                       qint64 bodyLimit, std::stop_token stop,
                                                       DownloadProgress progress) const = 0;
};

// Over HttpClient: fetchData is ephemeral (no cache, no cookies), downloadFile uses the
// client's ordinary settings.
class HttpFirmwareTransport final : public FirmwareDownloadTransport {
  public:
    explicit HttpFirmwareTransport(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}
    QCoro::Task<HttpResponse> fetchData(QUrl url, QUrl origin, qint64 bodyLimit,
                                        std::stop_token stop,
                                        DownloadProgress progress) const override;
    QCoro::Task<HttpFileResponse> downloadFile(QUrl url, QUrl origin, QString directory,
                                               qint64 bodyLimit, std::stop_token stop,
                                               DownloadProgress progress) const override;

  private:
    std::shared_ptr<HttpClient> http_;
};

// This user's private temporary directory: $XDG_RUNTIME_DIR, else Qt's fallback
// <temp>/runtime-<user>, taken only when it is a real directory (no link) of the user's own
// with owner-only access. Empty when there is none; temporaryFile mode then refuses to work.
QString privateTemporaryDirectory();

class FirmwareDownloadService {
  public:
    // Far above any headset's image (a few MiB), and small enough for any desktop to hold in
    // memory while it is checked and sent. The image container itself allows up to 4 GiB.
    static constexpr qint64 kImageSizeLimit = 64LL * 1024 * 1024;
    static constexpr char kTemporaryFileName[] = "update_file.img";

    FirmwareDownloadService(QUrl baseURL, FirmwareStorageMode storageMode,
                            std::shared_ptr<const FirmwareDownloadTransport> transport,
                            QString temporaryDirectory, qint64 sizeLimit = kImageSizeLimit);
    // As the application builds it: memory mode over `http`, the private temporary directory.
    static FirmwareDownloadService makeDefault(QUrl baseURL, std::shared_ptr<HttpClient> http);

    // `fileName` as the manifest gives it, resolved against `baseURL` (the manifest result's
    // downloadBaseURL; the service's own baseURL is not consulted), which is also the origin
    // for the address rule. An announced length over the size limit is refused before the
    // body comes, a longer body as soon as it passes the limit, in both modes. Errors:
    // FirmwareUpdateWorkflowError emptyFirmwareFileName, invalidServerResponse,
    // serverStatusCode, emptyFirmwareData, imageVerificationFailed (over the size limit),
    // downloadedFileMissing; NetworkError; FileSystemError in temporaryFile mode;
    // CancellationError when stopped before or while waiting. `progress` gets the bytes
    // received against the announced length (total 0 or less when none was announced),
    // coalesced; the last figure arrives before the call returns.
    QCoro::Task<FirmwarePayload> downloadFirmware(QString fileName, QUrl baseURL,
                                                  std::stop_token stop,
                                                  TransferProgressHandler progress = {}) const;

    QUrl baseURL;
    FirmwareStorageMode storageMode;
    QString temporaryDirectory;

  private:
    std::shared_ptr<const FirmwareDownloadTransport> transport_;
    qint64 sizeLimit_;
};
