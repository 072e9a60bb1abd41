/*
 * Checks the value behaviour of the firmware and device records: copies of a firmware record share
 * one in-memory image buffer instead of duplicating it, an empty memory payload is a valid value
 * and is also what a default-built record holds, and equality goes field by field, so changing any
 * single field makes two records unequal. Both equality tests use the same pattern: each
 * single-field edit from a table is applied to a fresh copy, and the copy is checked equal before
 * the edit and unequal after it.
 */
#include "services/downloaded_firmware.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "services/detected_device.h"

namespace {

// Returns a reference into the payload's variant; std::get throws std::bad_variant_access if the
// payload holds the file kind, so it is used only on memory payloads.
const QByteArray& memoryBytes(const DownloadedFirmware& firmware) {
    return std::get<FirmwarePayload::Memory>(firmware.payload.value()).bytes;
}

// Images run to megabytes and pass through several hands between the download and the
// headset; no hand may copy them.
TEST(DownloadedFirmwareTest, CopiesShareTheImageBytes) {
    // 256 * 1024 = 262144 bytes, large enough that a real copy of the buffer would be noticeable.
    const QByteArray image(256 * 1024, '\x5a');
    const DownloadedFirmware original{.productId = 0x3350,
                                      .fileName = QStringLiteral("vx-e_1.2.4.bin"),
                                      .version = QStringLiteral("1.2.4"),
                                      .payload = FirmwarePayload::memory(image)};
    const DownloadedFirmware copy = original;
    const DownloadedFirmware copyOfCopy = copy;

    // Equal constData pointers show that the buffer is shared through QByteArray's implicit
    // sharing; a deep copy anywhere in the chain would give a different address.
    EXPECT_EQ(memoryBytes(original).constData(), image.constData());
    EXPECT_EQ(memoryBytes(copy).constData(), image.constData());
    EXPECT_EQ(memoryBytes(copyOfCopy).constData(), image.constData());
    EXPECT_EQ(copyOfCopy, original);
}

TEST(DownloadedFirmwareTest, ZeroByteMemoryPayloadIsRepresentable) {
    const auto empty = FirmwarePayload::memory(QByteArray());
    ASSERT_TRUE(std::holds_alternative<FirmwarePayload::Memory>(empty.value()));
    EXPECT_TRUE(std::get<FirmwarePayload::Memory>(empty.value()).bytes.isEmpty());
    // An empty memory payload and a file payload differ, so the payload's kind counts toward
    // equality as well as its bytes.
    EXPECT_NE(empty, FirmwarePayload::file(QUrl::fromLocalFile(QStringLiteral("/tmp/x.bin"))));

    // A default-built record holds an empty memory payload, so memoryBytes can read it without
    // throwing.
    const DownloadedFirmware firmware;  // as a record starts out before a download fills it
    EXPECT_EQ(firmware.payload, empty);
    EXPECT_TRUE(memoryBytes(firmware).isEmpty());
}

TEST(DownloadedFirmwareTest, RecordsAreEqualFieldByField) {
    const DownloadedFirmware firmware{.productId = 0x3350,
                                      .fileName = QStringLiteral("vx-e.bin"),
                                      .version = QStringLiteral("1.2"),
                                      .payload = FirmwarePayload::memory("\x01\x02")};
    // Each entry changes exactly one field; the label is streamed into the assertion so a failure
    // names the field that equality ignored.
    const std::vector<std::pair<std::string, std::function<void(DownloadedFirmware&)>>> changes = {
        {"productId", [](DownloadedFirmware& f) { f.productId = 0x3360; }},
        {"fileName", [](DownloadedFirmware& f) { f.fileName = QStringLiteral("vx-f.bin"); }},
        {"version", [](DownloadedFirmware& f) { f.version = QStringLiteral("1.2.0"); }},
        {"bytes", [](DownloadedFirmware& f) { f.payload = FirmwarePayload::memory("\x01\x03"); }},
        {"payload kind",
         [](DownloadedFirmware& f) {
             f.payload = FirmwarePayload::file(QUrl::fromLocalFile(QStringLiteral("/x/vx-e.bin")));
         }},
    };
    for (const auto& [field, change] : changes) {
        DownloadedFirmware other = firmware;
        EXPECT_EQ(other, firmware) << field;
        change(other);
        EXPECT_NE(other, firmware) << field;
    }

    // Equal bytes in separate buffers are the same image.
    DownloadedFirmware rebuilt = firmware;
    // A separate buffer holding the same two bytes compares equal, so payload equality compares
    // contents and not buffer identity.
    rebuilt.payload = FirmwarePayload::memory(QByteArray("\x01\x02"));
    EXPECT_EQ(rebuilt, firmware);
}

TEST(DetectedDeviceTest, RecordsAreEqualFieldByField) {
    const DetectedDevice device{.productId = 0x3350,
                                .deviceName = QStringLiteral("VX-E"),
                                .displayName = QStringLiteral("VX-E Headset"),
                                .languageProfile = DeviceLanguageProfile::none,
                                .currentVersion = QStringLiteral("v1.2build3")};
    const std::vector<std::pair<std::string, std::function<void(DetectedDevice&)>>> changes = {
        {"productId", [](DetectedDevice& d) { d.productId = 0x3360; }},
        {"deviceName", [](DetectedDevice& d) { d.deviceName = QStringLiteral("VX-F"); }},
        {"displayName", [](DetectedDevice& d) { d.displayName = QStringLiteral("VX-E"); }},
        {"languageProfile",
         [](DetectedDevice& d) { d.languageProfile = DeviceLanguageProfile::parLane; }},
        // Kept as reported: equal normalised forms do not make equal records.
        {"currentVersion", [](DetectedDevice& d) { d.currentVersion = QStringLiteral("1.2"); }},
    };
    for (const auto& [field, change] : changes) {
        DetectedDevice other = device;
        EXPECT_EQ(other, device) << field;
        change(other);
        EXPECT_NE(other, device) << field;
    }
}

}  // namespace
