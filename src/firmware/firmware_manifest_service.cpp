/*
 * Fetches the firmware server's manifest over HTTP and turns one product's records into a
 * FirmwareUpdateInfo. fetchUpdateInfo resolves manifestPath against baseURL and makes one GET with
 * a size limit. It checks the status, whether the body came whole and whether it reads as a
 * manifest, then hands the bytes to the static parseManifest, which needs no network and can be
 * called on its own. The HTTP client is held through a shared pointer, so the service shares it
 * with whoever built it.
 */
#include "firmware/firmware_manifest_service.h"

#include <QStringList>
#include <utility>

#include "firmware/manifest_text.h"
#include "firmware/network_cause.h"
#include "services/firmware_update_workflow_error.h"

FirmwareManifestService::FirmwareManifestService(QUrl baseURL, QString manifestPath,
                                                 std::shared_ptr<HttpClient> http)
    : baseURL(std::move(baseURL)), manifestPath(std::move(manifestPath)), http_(std::move(http)) {}

QCoro::Task<FirmwareUpdateInfo> FirmwareManifestService::fetchUpdateInfo(
    QString productName, std::stop_token stop) const {
    // Everything the request needs is copied before the first suspension: the service is a
    // value its owner may replace while the request is in flight.
    const std::shared_ptr<HttpClient> http = http_;
    const QUrl downloadBaseURL = baseURL;
    const QUrl relative(manifestPath);
    const QUrl manifestURL = relative.isValid() ? baseURL.resolved(relative) : QUrl();
    // A relative result means baseURL had no scheme, and no request is made.
    if (!manifestURL.isValid() || manifestURL.isRelative()) {
        throw FirmwareUpdateWorkflowError::invalidServerResponse();
    }

    HttpRequestOptions options;
    options.bodyLimit = kManifestSizeLimit;
    const HttpResponse response = co_await http->get(manifestURL, options, std::move(stop));
    // No status means get returned no HTTP answer, as it does for a URL that is neither http nor
    // https.
    if (!response.statusCode) throw FirmwareUpdateWorkflowError::invalidServerResponse();
    const int status = *response.statusCode;
    // Only 2xx goes on; any other status becomes serverStatusCode, with a detail built from the
    // status and the server's Retry-After, if it sent one.
    if (status < 200 || status > 299) {
        auto error = FirmwareUpdateWorkflowError::serverStatusCode(status);
        error.setDetail(NetworkCause::forStatus(status, response.retryAfter));
        throw error;
    }
    // Checked after the status, so an oversized error page still reports its status code.
    if (response.bodyOverLimit) throw FirmwareUpdateWorkflowError::invalidServerResponse();
    // Without a marked end, only a last line that ended shows the body came whole.
    if (!response.endKnown && (response.body.isEmpty() || endsInsideLine(response.body))) {
        throw NetworkCause::cutTransfer();
    }
    // A page in the manifest's place would otherwise read as a list without the product.
    if (!isManifestText(decodeManifestText(response.body))) {
        auto error = FirmwareUpdateWorkflowError::invalidServerResponse();
        error.setDetail(NetworkCause::notAFirmwareList());
        throw error;
    }
    co_return parseManifest(response.body, productName, manifestURL, downloadBaseURL);
}

FirmwareUpdateInfo FirmwareManifestService::parseManifest(const QByteArray& data,
                                                          const QString& productName,
                                                          const QUrl& manifestURL,
                                                          const QUrl& downloadBaseURL) {
    // Trimmed so that white space around the device name cannot prevent a match.
    const QString target = productName.trimmed();

    // Raw versions until the end: a suffix line applies to every packet of the product,
    // wherever it stands in the file.
    QList<FirmwareFilePacket> packets;
    QString suffix;
    for (const QStringList& fields : manifestRecords(decodeManifestText(data))) {
        if (QString::compare(fields[0], target, Qt::CaseInsensitive) != 0) continue;

        const qsizetype count = fields.size();
        // A line holding only the product name carries nothing and is skipped.
        if (count == 1) continue;
        // Two fields, or an empty third, make a suffix line; a later one replaces an earlier, so
        // only the product's last suffix line counts.
        if (count == 2 || fields[2].isEmpty()) {
            suffix = fields[1];
            continue;
        }
        FirmwareFilePacket packet;
        packet.version = withoutLeadingV(fields[1]);
        // Three fields, or an empty fourth, name one image for all languages: "HX:v1.4:hx.bin"
        // gives language "Unified" and file "hx.bin"; fields after the fourth are ignored.
        if (count == 3 || fields[3].isEmpty()) {
            packet.language = QStringLiteral("Unified");
            packet.fileName = fields[2];
        } else {
            packet.language = fields[2];
            packet.fileName = fields[3];
        }
        packets.append(std::move(packet));
    }

    FirmwareUpdateInfo info;
    info.manifestURL = manifestURL;
    info.downloadBaseURL = downloadBaseURL;
    // With no image line for the product, info keeps version "0.0", an empty file name and
    // isFoundOnServer false, even when a suffix line matched.
    if (packets.isEmpty()) return info;

    // For example, packet version "1.4" with suffix "b12" becomes "1.4.b12".
    if (!suffix.isEmpty()) {
        for (FirmwareFilePacket& packet : packets)
            packet.version += QLatin1Char('.') + suffix;
    }
    // The first packet in manifest order stands for the product's version and file name.
    const FirmwareFilePacket& first = packets.first();
    info.version = first.version;
    info.fileName = first.fileName;
    // The first packet whose file name differs sets the flag; when all names are equal it stays
    // false.
    for (const FirmwareFilePacket& packet : packets) {
        if (packet.fileName != first.fileName) {
            info.hasDifferentFiles = true;
            break;
        }
    }
    info.languagePackets = std::move(packets);
    info.isFoundOnServer = true;
    return info;
}
