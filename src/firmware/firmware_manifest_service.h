// Reads the firmware server's plain-text manifest and picks out one product's lines.
//
// Manifest format: one record per line, fields separated by ':' and trimmed.
//   PRODUCT:VERSION:FILE             an image for every language ("Unified")
//   PRODUCT:VERSION:LANGUAGE:FILE    an image for one voice-prompt language
//   PRODUCT:SUFFIX                   a build suffix appended to all the product's versions
// Products are matched ignoring case; other lines are ignored.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <stop_token>

#include "firmware/firmware_update_info.h"
#include "firmware/http_client.h"

class FirmwareManifestService {
  public:
    FirmwareManifestService(QUrl baseURL, QString manifestPath, std::shared_ptr<HttpClient> http);

    // One GET of the manifest, then parseManifest. Errors: NetworkError unchanged (also for
    // a stop request, and for a body without a marked end whose last line was cut),
    // FirmwareUpdateWorkflowError serverStatusCode or invalidServerResponse (also for a body
    // over kManifestSizeLimit, and for one that is no manifest, such as a sign-in page; the
    // detail says which). A product the manifest does not list is no error (isFoundOnServer
    // false).
    QCoro::Task<FirmwareUpdateInfo> fetchUpdateInfo(QString productName,
                                                    std::stop_token stop) const;

    // Fails only with invalidServerResponse.
    static FirmwareUpdateInfo parseManifest(const QByteArray& data, const QString& productName,
                                            const QUrl& manifestURL, const QUrl& downloadBaseURL);

    QUrl baseURL;
    QString manifestPath;

  private:
    std::shared_ptr<HttpClient> http_;
};
