/*
 * Builds the indented JSON that the command-line tool prints for check, info and errors, and runs
 * a JSON-producing task so that both its result and its failure end up on standard output.
 * deviceJson is shared by checkResultJson and infoJson, so both describe a device with the same
 * fields. printJsonOrError turns UpdaterError and CancellationError into error JSON and exit
 * codes.
 */
#include "app/check_result_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>

#include "app/cli_exit_codes.h"
#include "services/cancellation.h"
#include "services/firmware_version_utils.h"
#include "services/updater_error.h"

namespace {

// Any language profile other than parLane is written as "none", and the product id as a
// zero-padded hex string such as 0x3350.
QJsonObject deviceJson(const DetectedDevice& device) {
    return QJsonObject{
        {"productId", QString::asprintf("0x%04X", device.productId)},
        {"deviceName", device.deviceName},
        {"displayName", device.displayName},
        {"languageProfile", device.languageProfile == DeviceLanguageProfile::parLane
                                ? QStringLiteral("parLane")
                                : QStringLiteral("none")},
        {"currentVersion", device.currentVersion},
    };
}

// olderThanInstalled comes from the caller, through offeredIsOlder; the URLs are written as their
// string forms.
QJsonObject firmwareJson(const FirmwareUpdateInfo& info, bool olderThanInstalled) {
    QJsonArray packets;
    for (const FirmwareFilePacket& packet : info.languagePackets) {
        packets.append(QJsonObject{{"language", packet.language},
                                   {"fileName", packet.fileName},
                                   {"version", packet.version}});
    }
    return QJsonObject{
        {"foundOnServer", info.isFoundOnServer},
        {"version", info.version},
        {"fileName", info.fileName},
        {"hasDifferentFiles", info.hasDifferentFiles},
        {"manifestURL", info.manifestURL.toString()},
        {"downloadBaseURL", info.downloadBaseURL.toString()},
        {"languagePackets", packets},
        {"olderThanInstalled", olderThanInstalled},
    };
}

}  // namespace

QByteArray checkResultJson(const FirmwareCheckResult& result) {
    QJsonArray options;
    // Each option carries its packet's file name and version flat, beside its id, key and display
    // name.
    for (const FirmwareLanguageSelectionOption& option : result.languageOptions()) {
        options.append(QJsonObject{{"languageId", option.languageId},
                                   {"key", option.key},
                                   {"displayName", option.displayName},
                                   {"fileName", option.packet.fileName},
                                   {"version", option.packet.version}});
    }
    const QJsonObject root{
        {"device", deviceJson(result.device)},
        {"firmware", firmwareJson(result.firmwareInfo, offeredIsOlder(result))},
        {"updateAvailable", result.isUpdateAvailable()},
        {"languageOptions", options},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray errorJson(const char* type, const char* caseName, const QString& description,
                     const QString& detail) {
    QJsonObject error{{"type", QString::fromUtf8(type)},
                      {"case", QString::fromUtf8(caseName)},
                      {"description", description}};
    // An empty detail is left out rather than written as an empty string.
    if (!detail.isEmpty()) error.insert(QStringLiteral("detail"), detail);
    return QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Indented);
}

QByteArray infoJson(const DetectedDevice& device, const QString& node) {
    QJsonObject object = deviceJson(device);
    // The same device fields as in check, plus the node the headset was found at.
    object.insert(QStringLiteral("node"), node);
    return QJsonDocument(QJsonObject{{"device", object}}).toJson(QJsonDocument::Indented);
}

// An UpdaterError falls through to kExitFailed after its JSON is printed, and a cancellation
// returns kExitInterrupted; any other exception reaches the caller. Error JSON goes to standard
// output too, so a script reads one object either way.
QCoro::Task<int> printJsonOrError(QCoro::Task<QByteArray> make) {
    try {
        const QByteArray json = co_await make;
        std::fputs(json.constData(), stdout);
        co_return kExitOk;
    } catch (const UpdaterError& error) {
        std::fputs(
            errorJson(error.typeName(), error.caseName(), error.description(), error.detail())
                .constData(),
            stdout);
    } catch (const CancellationError&) {
        std::fputs(
            errorJson("CancellationError", "cancelled", QStringLiteral("Cancelled")).constData(),
            stdout);
        co_return kExitInterrupted;
    }
    co_return kExitFailed;
}

bool offeredIsOlder(const FirmwareCheckResult& result) {
    // When the server offered nothing, nothing counts as older.
    if (!result.firmwareInfo.isFoundOnServer) return false;
    const auto order = FirmwareVersionUtils::compareNormalized(result.firmwareInfo.version,
                                                               result.device.currentVersion);
    // An empty order, for versions that cannot be ordered, counts as not older; only a negative
    // order, with the offered version first, gives true.
    return order && *order < 0;
}
