#include "appupdate/app_update_service.h"

#include <QFile>
#include <QFileInfo>

#include "appupdate/app_update_error.h"
#include "appupdate/app_version.h"
#include "appupdate/gzip_end.h"
#include "appupdate/installer_location.h"
#include "appupdate/software_manifest.h"
#include "appupdate/updater_version.h"
#include "firmware/manifest_text.h"
#include "firmware/network_cause.h"

namespace {

template <typename Response>
void checkStatus(const Response& response) {
    const std::optional<int>& statusCode = response.statusCode;
    if (!statusCode) throw AppUpdateError::invalidServerResponse();
    if (*statusCode < 200 || *statusCode > 299) {
        AppUpdateError error = AppUpdateError::serverStatusCode(*statusCode);
        error.setDetail(NetworkCause::forStatus(*statusCode, response.retryAfter));
        throw error;
    }
}

// An installer is kept only when it is known whole: the server marked its end and the
// transfer reached it (Qt fails a shorter one), and a gzip file ends where gzip says it does.
// A body that simply stopped with its connection may have been cut anywhere, and Qt does not
// say whether TLS closed cleanly.
void refuseUnfinishedInstaller(const HttpFileResponse& response, const QString& name) {
    if (!response.endKnown) throw NetworkCause::cutTransfer();
    if (isGzipName(name) && !isWholeGzipFile(response.filePath)) throw NetworkCause::cutTransfer();
}

}  // namespace

QString AppUpdateService::builtInVersion() {
    const QString version = QString::fromUtf8(kUpdaterVersion);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

AppUpdateService::AppUpdateService(QUrl baseURL, std::shared_ptr<HttpClient> http,
                                   QString currentVersion, QString productName,
                                   QString downloadsFolder)
    : baseURL(std::move(baseURL)),
      productName(std::move(productName)),
      currentVersion(std::move(currentVersion)),
      http_(std::move(http)),
      downloadsFolder_(std::move(downloadsFolder)) {}

QUrl AppUpdateService::manifestURL() const {
    const QUrl reference(manifestPath, QUrl::StrictMode);
    if (reference.isValid()) {
        const QUrl resolved = baseURL.resolved(reference);
        if (resolved.isValid() && !resolved.isRelative()) return resolved;
    }
    QUrl appended = baseURL;
    QString path = appended.path();
    if (!path.endsWith(u'/')) path += u'/';
    appended.setPath(path + manifestPath);
    return appended;
}

QString AppUpdateService::downloadsFolder() const {
    return downloadsFolder_.isEmpty() ? platformDownloadsFolder() : downloadsFolder_;
}

QCoro::Task<std::optional<AppSoftwareUpdateInfo>> AppUpdateService::fetchAvailableUpdate(
    std::stop_token stop) const {
    if (productName.trimmed().isEmpty()) co_return std::nullopt;

    const QUrl url = manifestURL();
    // The client's shared settings: the self-update check sets no cache or time-out of its
    // own.
    HttpRequestOptions options;
    options.bodyLimit = kManifestSizeLimit;
    const HttpResponse response = co_await http_->get(url, options, stop);
    checkStatus(response);
    if (response.bodyOverLimit) throw AppUpdateError::invalidServerResponse();
    // Without a marked end, only a last line that ended shows the body came whole.
    if (!response.endKnown && (response.body.isEmpty() || endsInsideLine(response.body))) {
        throw NetworkCause::cutTransfer();
    }
    const QString text = decodeManifestText(response.body);
    if (!isManifestText(text)) {
        AppUpdateError error = AppUpdateError::invalidServerResponse();
        error.setDetail(NetworkCause::notASoftwareList());
        throw error;
    }

    const std::optional<SoftwareManifestEntry> entry = parseSoftwareManifest(text, productName);
    if (!entry) throw AppUpdateError::updateInfoNotFound(productName);

    AppSoftwareUpdateInfo offer{entry->version, entry->fileName,
                                installerURL(entry->fileName, filePrefix, baseURL)};
    // An installer that could not be saved is no offer.
    installerFileName(offer.fileName);
    if (compareAppVersions(currentVersion, offer.version) != -1) co_return std::nullopt;
    co_return offer;
}

QCoro::Task<QString> AppUpdateService::downloadInstaller(AppSoftwareUpdateInfo info,
                                                         std::stop_token stop) const {
    // Refused names are refused before anything is fetched.
    const QString name = installerFileName(info.fileName);
    // The body goes into a hidden file inside the target folder itself, so the final move
    // never crosses file systems.
    const QString folder = downloadsFolder();
    createDownloadsFolder(folder);
    HttpRequestOptions options;
    options.bodyLimit = kInstallerSizeLimit;
    options.origin = manifestURL();
    const HttpFileResponse response =
        co_await http_->download(info.downloadURL, folder, options, stop);

    QString saved;
    try {
        checkStatus(response);
        if (response.bodyOverLimit) throw AppUpdateError::invalidServerResponse();
        refuseUnfinishedInstaller(response, name);
        saved = moveInstallerIntoPlace(response.filePath, folder, name);
    } catch (...) {
        if (!response.filePath.isEmpty()) QFile::remove(response.filePath);
        throw;
    }
    if (!QFileInfo::exists(saved)) throw AppUpdateError::downloadedInstallerMissing();
    co_return saved;
}
