// The server's manifests are outside input. Whatever the bytes, reading them never fails
// (the Latin-1 fallback takes every byte sequence), and the results hang together: a
// product is found exactly when it has images, its version and file are its first image's,
// every image has a language and a file name free of the field separator, and the offered
// updater version compares equal to itself.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "appupdate/app_version.h"
#include "appupdate/software_manifest.h"
#include "firmware/firmware_manifest_service.h"
#include "firmware/manifest_text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QUrl base(QStringLiteral("https://firmware.example.com/halvikbluetoothmanager/"));
    const FirmwareUpdateInfo info = FirmwareManifestService::parseManifest(
        body, QStringLiteral(" vx-e "), base.resolved(QUrl(QStringLiteral("Firmware"))), base);
    check(info.isFoundOnServer == !info.languagePackets.isEmpty());
    if (info.isFoundOnServer) {
        check(info.version == info.languagePackets.first().version);
        check(info.fileName == info.languagePackets.first().fileName);
    } else {
        check(info.version == QStringLiteral("0.0") && info.fileName.isEmpty() &&
              !info.hasDifferentFiles);
    }
    for (const FirmwareFilePacket& packet : info.languagePackets) {
        check(!packet.language.isEmpty() && !packet.fileName.isEmpty());
        check(!packet.fileName.contains(u':') && packet.fileName == packet.fileName.trimmed());
        check(info.hasDifferentFiles || packet.fileName == info.fileName);
    }

    const QString text = decodeManifestText(body);
    const auto entry = parseSoftwareManifest(text, QStringLiteral("HalvikVexUpdaterForMac"));
    if (entry) {
        check(!entry->fileName.isEmpty());
        check(compareAppVersions(entry->version, entry->version) == 0);
        check(compareAppVersions(entry->version, QStringLiteral("0.0.0")) >= 0);
    }
    return 0;
}
