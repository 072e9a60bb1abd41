/*
 * Builds the demo server's files in memory, then turns each file into a route. Every registry row
 * gets one or two format 2 images whose first section is pseudo-random filler ending in the
 * version record and whose second is smaller filler. Each image adds one colon-separated manifest
 * line. The software manifest and a placeholder installer complete the site.
 */
#include "sim/demo_firmware_site.h"

#include <QStringList>
#include <cstdint>
#include <vector>

#include "device/device_registry.h"
#include "device/image_writer.h"
#include "sim/firmware_marker.h"
#include "sim/loopback_http_server.h"

namespace {

// Small enough that an installation on a virtual headset takes moments.
constexpr size_t kFirmwareSectionSize = 48 * 1024;
constexpr size_t kPromptSectionSize = 12 * 1024;

// A linear congruential step per byte, taking bits 16..23 of the state; the seed is scrambled
// first, so neighbouring seeds give unrelated but repeatable bytes.
std::vector<uint8_t> filled(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// The record goes after the filler, so a search from the end of the section meets it first; the
// second section uses seed + 1.
QByteArray demoImage(uint16_t productId, const sim_firmware_version& version, uint32_t seed) {
    std::vector<uint8_t> firmware = filled(kFirmwareSectionSize, seed);
    const std::vector<uint8_t> record = sim_version_record(version);
    firmware.insert(firmware.end(), record.begin(), record.end());
    const std::vector<uint8_t> prompts = filled(kPromptSectionSize, seed + 1);
    const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                            {prompts.data(), prompts.size()}};
    const image_layout layout{2, productId};
    const std::vector<uint8_t> image = image_build(layout, sections, 2);
    return QByteArray(reinterpret_cast<const char*>(image.data()),
                      static_cast<qsizetype>(image.size()));
}

}  // namespace

DemoFirmwareSite buildDemoFirmwareSite(const DemoFirmwareSiteOptions& options) {
    DemoFirmwareSite site;
    // The default "1.1.0build4" parses as major 1, minor 1, three-part, third 0, build 4, formats
    // as "v1.1.0build4" and is announced as "v1.1.0"; a plain "1.2" has no "build" and stays
    // "v1.2".
    const auto version = sim_parse_version(options.firmwareVersion.toStdString());
    if (!version) return site;
    // The manifest announces the version without its build number, as the headset's
    // normalised version reads.
    const QString announced =
        QString::fromStdString(sim_format_version(*version)).section(QStringLiteral("build"), 0, 0);
    const QByteArray base = kDemoSitePath;

    QStringList manifest;
    uint32_t seed = 1;
    // The registry ends at a row whose product ID is 0.
    for (const product_entry* row = device_registry_rows(); row->product_id != 0; ++row) {
        const QString model = QString::fromLatin1(row->model_name);
        // An empty language means no file suffix and a three-field line; the VX-E gets
        // "VX-E_v1.1.0_English.img" with the line "VX-E:v1.1.0:English:VX-E_v1.1.0_English.img".
        const QStringList languages =
            model == QStringLiteral("VX-E")
                ? QStringList{QStringLiteral("English"), QStringLiteral("French")}
                : QStringList{QString()};
        for (const QString& language : languages) {
            const QString suffix = language.isEmpty() ? QString() : QLatin1Char('_') + language;
            const QString file = model + QLatin1Char('_') + announced + suffix + ".img";
            site.files.insert(base + file.toUtf8(), demoImage(row->product_id, *version, seed++));
            manifest << (language.isEmpty()
                             ? QStringList{model, announced, file}.join(QLatin1Char(':'))
                             : QStringList{model, announced, language, file}.join(
                                   QLatin1Char(':')));
        }
    }
    site.files.insert(base + "Firmware", manifest.join(QLatin1Char('\n')).toUtf8() + '\n');

    const QString installer =
        QStringLiteral("halvik-updater-%1.tar.gz").arg(options.updaterVersion);
    site.files.insert(base + "Software", QStringLiteral("HalvikVexUpdaterForMac:%1:%2\n")
                                             .arg(options.updaterVersion, installer)
                                             .toUtf8());
    site.files.insert(base + installer.toUtf8(), QByteArray("demo installer, not a real one\n"));
    return site;
}

// setRoute inserts into a map, so a target already routed is replaced.
void serveDemoFirmwareSite(LoopbackHttpServer& server, const DemoFirmwareSite& site) {
    for (auto it = site.files.begin(); it != site.files.end(); ++it) {
        LoopbackHttpServer::Response response;
        response.body = it.value();
        server.setRoute(it.key(), std::move(response));
    }
}
