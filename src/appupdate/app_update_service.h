// The updater's self-update: asks the firmware server's software manifest whether a newer
// updater exists, and saves its installer in the user's downloads folder. Nothing here runs
// or opens the saved file.
//
// Use on the main thread; both operations suspend while the network works. A stop request
// aborts the transfer and surfaces as the HTTP client's NetworkError::cancelled(), which
// callers tell apart from real failures.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <stop_token>

#include "appupdate/app_software_update_info.h"
#include "firmware/http_client.h"

class AppUpdateService {
  public:
    // The server's manifest key for this updater.
    static constexpr char kProductName[] = "HalvikVexUpdaterForMac";
    static constexpr char kManifestPath[] = "Software";
    // Many times an updater's installer; a body past it is refused, not filled into the disk.
    static constexpr qint64 kInstallerSizeLimit = 512LL * 1024 * 1024;

    // The build's own version, or "0.0.0" when the build declares none.
    static QString builtInVersion();

    // `downloadsFolder` empty: the platform's (platformDownloadsFolder), looked up per
    // download.
    AppUpdateService(QUrl baseURL, std::shared_ptr<HttpClient> http,
                     QString currentVersion = builtInVersion(),
                     QString productName = QString::fromLatin1(kProductName),
                     QString downloadsFolder = QString());

    // The offer when the manifest names a version newer than `currentVersion`; nothing when
    // it does not, or when `productName` is blank (then nothing is requested). Errors:
    // NetworkError unchanged (also for a last line cut without a marked end); AppUpdateError
    // serverStatusCode, invalidServerResponse (also for a manifest over kManifestSizeLimit,
    // and for an answer that is no manifest), updateInfoNotFound, emptyInstallerFileName,
    // refusedInstallerFileName.
    QCoro::Task<std::optional<AppSoftwareUpdateInfo>> fetchAvailableUpdate(
        std::stop_token stop) const;

    // Saves the installer and returns its path; the manifest is the origin of its address for
    // the address rule. Errors: NetworkError unchanged, and RemoteHostClosedError for an
    // installer not known whole (no marked end, or a gzip file that stops early); AppUpdateError
    // serverStatusCode, invalidServerResponse (also for a body over kInstallerSizeLimit),
    // emptyInstallerFileName, refusedInstallerFileName (before any request),
    // downloadedInstallerMissing; FileSystemError ("create", "move"). Nothing is left behind
    // on a failure.
    QCoro::Task<QString> downloadInstaller(AppSoftwareUpdateInfo info, std::stop_token stop) const;

    // The manifest's URL: `manifestPath` resolved against `baseURL`, or appended to its path
    // when that gives no absolute URL.
    QUrl manifestURL() const;
    QString downloadsFolder() const;

    QUrl baseURL;
    QString manifestPath = QString::fromLatin1(kManifestPath);
    QString filePrefix;  // put before a relative installer file name
    QString productName;
    QString currentVersion;

  private:
    std::shared_ptr<HttpClient> http_;
    QString downloadsFolder_;
};
