#include "check_result_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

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

QJsonObject firmwareJson(const FirmwareUpdateInfo& info) {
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
    };
}

}  // namespace

QByteArray checkResultJson(const FirmwareCheckResult& result) {
    QJsonArray options;
    for (const FirmwareLanguageSelectionOption& option : result.languageOptions()) {
        options.append(QJsonObject{{"languageId", option.languageId},
                                   {"key", option.key},
                                   {"displayName", option.displayName},
                                   {"fileName", option.packet.fileName},
                                   {"version", option.packet.version}});
    }
    const QJsonObject root{
        {"device", deviceJson(result.device)},
        {"firmware", firmwareJson(result.firmwareInfo)},
        {"updateAvailable", result.isUpdateAvailable()},
        {"languageOptions", options},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray errorJson(const char* type, const char* caseName, const QString& description) {
    const QJsonObject error{{"type", QString::fromUtf8(type)},
                            {"case", QString::fromUtf8(caseName)},
                            {"description", description}};
    return QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Indented);
}
