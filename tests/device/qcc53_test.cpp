/*
 * Drives the qcc53 device family through the simulated headset of HeadsetTest, calling each
 * function through a slot of the family's command table. Covered are full updates from a container
 * image, plain and multi-device updates, block download, attribute commands, version and
 * model-name reads, language writes and the text formatters. Each test plugs a
 * VirtualHeadsetConfig, calls a slot, and checks the simulator's received data, command log and
 * requests, the console text and the virtual clock. Failure cases check the returned status and
 * that nothing past the failing step reached the headset; where checked, no HID device may be left
 * open.
 */
#include "device/qcc53.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/device_family.h"
#include "device/hid_transport.h"
#include "tests/device/device_test_fixture.h"

namespace {

constexpr uint16_t kProduct = 0x3350;
constexpr uint16_t kOtherProduct = 0x3360;
// The version that test_firmware embeds in the firmware and that the headset must report after it
// applies the update.
constexpr sim_firmware_version kNewVersion{2, 1, 2, 3, 7};

// Printed before the first percentage by a container update; a plain update prints no "Downloading
// BT firmware" line.
const std::string kConsolePrefix =
    "  Downloading...\n"
    "    Downloading BT firmware...\n"
    "      Preparing for download...done.\n"
    "      Progress:   0%";

VirtualHeadsetConfig qcc_config() {
    VirtualHeadsetConfig config;
    config.productId = kProduct;
    return config;
}

template <int Slot>
auto qcc_slot() {
    // Calls go through the family's command table, looked up at compile time by slot index.
    return device_table_get<Slot>(*qcc53_commands());
}

class Qcc53Update : public HeadsetTest {
  protected:
    // Builds firmware carrying kNewVersion, wraps it in a container with a 10-byte second section
    // and runs the update slot. firmware_ is kept so tests can compare it with what the headset
    // received, and image_ outlives the source that borrows it.
    int32_t install(size_t firmware_size = 2500) {
        firmware_ = test_firmware(firmware_size, kNewVersion);
        image_ = test_image(kProduct, firmware_, test_pattern(10, 0x55));
        firmware_source source = memory_source(image_);
        return qcc_slot<SLOT_UPDATE>()(kProduct, &source);
    }

    std::vector<uint8_t> firmware_;
    std::vector<uint8_t> image_;
};

TEST_F(Qcc53Update, InstallsFirmwareAndReportsProgress) {
    plug(qcc_config());

    ASSERT_EQ(install(), DEVICE_OK);

    // 2500 bytes go out in three blocks of at most 1019 bytes. After the first block 1019 * 100 /
    // 2500 = 40.76, printed as 40; after the second 81.52, printed as 81; then 100.
    EXPECT_EQ(console_.text(), kConsolePrefix +
                                   "\b\b\b\b 40%\b\b\b\b 81%\b\b\b\b100%"
                                   "\n      Downloading complete\n"
                                   "  Applying firmware..."
                                   "done\n");
    EXPECT_EQ(headset().receivedSection(0), firmware_);
    EXPECT_EQ(headset().currentVersion(), kNewVersion);
    EXPECT_EQ(headset().restarts(), 1);
    // Prepare, two ordinary blocks, the last block, verify, apply, then the result read after the
    // restart.
    EXPECT_EQ(headset().commandLog(),
              (std::vector<uint8_t>{0x05, 0x06, 0x06, 0x0E, 0x07, 0x08, 0x0A}));
    // The apply request's first parameter byte is 0.
    EXPECT_EQ(requests_of(0x08).at(0)[2], 0);
    // Only the single restart wait was slept, with no retries on top of it.
    EXPECT_EQ(clock_.sleptMs(), FAMILY_RESTART_WAIT_MS);
    EXPECT_EQ(hid_live_device_count(), 0);
}

// A headset that answers busy first, slowly, with unrelated reports and bursts of stale
// replies in between still receives exactly the image.
TEST_F(Qcc53Update, UnrulyHeadsetStillReceivesTheWholeImage) {
    struct Case {
        const char* name;
        void (*configure)(VirtualHeadsetConfig&);
    };
    const Case cases[] = {
        {"busy replies", [](VirtualHeadsetConfig& c) { c.busyReplies = 3; }},
        {"reply latency", [](VirtualHeadsetConfig& c) { c.latencyMs = 40; }},
        {"non-reply reports", [](VirtualHeadsetConfig& c) { c.noiseReports = 5; }},
        {"everything at once",
         [](VirtualHeadsetConfig& c) {
             c.busyReplies = 2;
             c.latencyMs = 5;
             c.noiseReports = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualHeadsetConfig config = qcc_config();
        c.configure(config);
        plug(config);
        // 5000 bytes make five blocks, so every disturbance has several blocks in which to show
        // up.
        ASSERT_EQ(install(5000), DEVICE_OK);
        EXPECT_EQ(headset().receivedSection(0), firmware_);
        EXPECT_EQ(headset().currentVersion(), kNewVersion);
    }
}

// Stale replies arriving in bursts overflow the reply ring; the version command flushes
// before it asks and only takes its own reply.
TEST_F(Qcc53Update, VersionIsReadThroughBurstsOfStaleReplies) {
    VirtualHeadsetConfig config = qcc_config();
    config.burstReplies = 12;
    config.version = {3, 4, 0, 0, 9};
    plug(config);
    char text[64];
    ASSERT_EQ(device_get_firmware_version(kProduct, text, sizeof text), DEVICE_OK);
    // Kind 0 formats as major.minor plus build, which gives v3.4build9 from {3, 4, 0, 0, 9}.
    EXPECT_STREQ(text, "v3.4build9");
}

// Every bad source collapses to DEVICE_ERR_PRODUCT_MISMATCH, and the last two checks show the
// image is judged before any request or console output.
TEST_F(Qcc53Update, RefusesImagesNotMadeForTheProductWithoutTouchingTheHeadset) {
    plug(qcc_config());
    std::vector<uint8_t> firmware = test_pattern(100, 1);
    std::vector<uint8_t> prompts = test_pattern(5, 2);
    std::vector<uint8_t> damaged = test_image(kProduct, firmware, prompts);
    // Flipping the last byte damages the prompts section, so its digest no longer matches.
    damaged.back() ^= 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    };
    const Case cases[] = {
        {"other product", test_image(kOtherProduct, firmware, prompts)},
        {"format version 1", test_image(kProduct, firmware, prompts, 1)},
        {"damaged section", damaged},
        {"too short", {0x00, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        firmware_source source = memory_source(c.image);
        EXPECT_EQ(qcc53_update(kProduct, &source), DEVICE_ERR_PRODUCT_MISMATCH);
    }
    firmware_source missing{"/nonexistent/firmware.bin", nullptr, 0};
    EXPECT_EQ(qcc53_update(kProduct, &missing), DEVICE_ERR_PRODUCT_MISMATCH);
    EXPECT_EQ(qcc53_update(kProduct, nullptr), DEVICE_ERR_PRODUCT_MISMATCH);
    EXPECT_TRUE(headset().requests().empty());
    EXPECT_EQ(console_.text(), "");
}

TEST_F(Qcc53Update, HeadsetAbsentAtStartIsPrimaryModuleNotFound) {
    std::vector<uint8_t> image = test_image(kProduct, test_pattern(10, 1), test_pattern(1, 2));
    firmware_source source = memory_source(image);
    // With nothing plugged the update fails with DEVICE_ERR_PRIMARY_BT before printing anything.
    EXPECT_EQ(qcc53_update(kProduct, &source), DEVICE_ERR_PRIMARY_BT);
    EXPECT_EQ(console_.text(), "");
}

TEST_F(Qcc53Update, RejectedApplyStopsThereWithoutWaitingForARestart) {
    VirtualHeadsetConfig config = qcc_config();
    config.rejectCommand = 0x08;
    plug(config);

    // The rejected apply returns DEVICE_ERR_UNSUPPORTED straight away: no restart and no sleep,
    // and the console stops before "done".
    EXPECT_EQ(install(), DEVICE_ERR_UNSUPPORTED);

    EXPECT_EQ(headset().commandLog().back(), 0x08);
    EXPECT_EQ(headset().restarts(), 0);
    EXPECT_EQ(clock_.sleptMs(), 0u);
    EXPECT_TRUE(console_.text().ends_with("  Applying firmware..."));
    EXPECT_EQ(hid_live_device_count(), 0);
}

TEST_F(Qcc53Update, ResultOtherThanOneIsUpdateFailure) {
    VirtualHeadsetConfig config = qcc_config();
    config.resultByte = 0;
    plug(config);

    EXPECT_EQ(install(), DEVICE_ERR_UPDATE_FAILURE);

    // Any result byte other than 1 fails the update and is printed in brackets.
    EXPECT_TRUE(console_.text().ends_with("  Applying firmware...done\nresult [0]\n"));
}

TEST_F(Qcc53Update, HeadsetThatNeverReturnsIsGivenUpAfter115Attempts) {
    VirtualHeadsetConfig config = qcc_config();
    config.neverReturn = true;
    plug(config);

    EXPECT_EQ(install(), DEVICE_ERR_NOT_FOUND);

    // 5000 ms is slept first, then 1000 ms for each of 115 attempts with one dot printed per
    // attempt; the exact total shows there are no further waits.
    EXPECT_EQ(clock_.sleptMs(), 5000u + 115u * 1000u);
    EXPECT_TRUE(console_.text().ends_with("  Applying firmware..." + dots(115)));
    EXPECT_EQ(headset().commandLog().back(), 0x08);
}

TEST_F(Qcc53Update, RemovalDuringTheDownloadEndsIt) {
    VirtualHeadsetConfig config = qcc_config();
    config.removeAtBlock = 2;
    plug(config);

    // Three blocks are planned and the headset vanishes at block 2, so verify (0x07) is never sent
    // and the device is still closed.
    EXPECT_EQ(install(3000), DEVICE_ERR_NOT_FOUND);

    EXPECT_EQ(requests_of(0x07).size(), 0u);
    EXPECT_EQ(hid_live_device_count(), 0);
}

TEST_F(Qcc53Update, UnacknowledgedBlockTimesOut) {
    VirtualHeadsetConfig config = qcc_config();
    config.silentBlock = 1;
    plug(config);
    uint32_t start = clock_.nowMs();

    EXPECT_EQ(install(), DEVICE_ERR_READ);

    // The download waits at least the reply deadline, and the count of 0x06 requests shows it goes
    // no further and resends nothing.
    EXPECT_GE(clock_.nowMs() - start, HID_REPLY_DEADLINE_MS);
    EXPECT_EQ(requests_of(0x06).size(), 1u);
    EXPECT_EQ(hid_live_device_count(), 0);
}

TEST_F(Qcc53Update, PlainImageIsTheFirmwareItself) {
    plug(qcc_config());
    std::vector<uint8_t> firmware = test_firmware(1500, kNewVersion);
    firmware_source source = memory_source(firmware);

    EXPECT_EQ(qcc_slot<SLOT_UPDATE_PLAIN>()(kProduct, &source), DEVICE_OK);

    // 1500 bytes make two blocks; 1019 * 100 / 1500 = 67.93 is printed as 67.
    EXPECT_EQ(console_.text(),
              "  Downloading...\n"
              "      Preparing for download...done.\n"
              "      Progress:   0%\b\b\b\b 67%\b\b\b\b100%"
              "\n      Downloading complete\n"
              "  Applying firmware...done\n");
    EXPECT_EQ(headset().receivedSection(0), firmware);
    EXPECT_EQ(headset().currentVersion(), kNewVersion);
}

TEST_F(Qcc53Update, PlainImageSourceErrors) {
    plug(qcc_config());
    // A real pointer, so the "empty data" case differs from "no data" only in its length.
    const uint8_t byte = 0;
    struct Case {
        const char* name;
        firmware_source source;
        int32_t status;
    };
    const Case cases[] = {
        {"missing file", {"/nonexistent/plain.bin", nullptr, 0}, DEVICE_ERR_FILE_NOT_FOUND},
        {"no data", {nullptr, nullptr, 5}, DEVICE_ERR_INVALID_FIRMWARE},
        {"empty data", {nullptr, &byte, 0}, DEVICE_ERR_INVALID_FIRMWARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qcc_slot<SLOT_UPDATE_PLAIN>()(kProduct, &c.source), c.status);
    }
    EXPECT_TRUE(headset().requests().empty());
}

TEST_F(Qcc53Update, MultiInstallStopsAtTheApplyOnTheCallersHeadset) {
    plug(qcc_config());
    std::vector<uint8_t> firmware = test_firmware(1019, kNewVersion);
    std::vector<uint8_t> image = test_image(kProduct, firmware, test_pattern(3, 4));
    firmware_source source = memory_source(image);
    hid_device* device = hid_open(kProduct);
    ASSERT_NE(device, nullptr);

    // The caller owns the device and closes it. The multi-device update ends at apply: no result
    // read, no "done", no restart wait.
    EXPECT_EQ(qcc_slot<SLOT_UPDATE_MULTI>()(kProduct, &source, device), DEVICE_OK);
    hid_close(device);

    EXPECT_EQ(headset().commandLog(), (std::vector<uint8_t>{0x05, 0x0E, 0x07, 0x08}));
    // 1019 bytes fit in one block, so it is sent as the last block and the progress jumps from 0%
    // straight to 100%.
    EXPECT_EQ(console_.text(), kConsolePrefix +
                                   "\b\b\b\b100%\n      Downloading complete\n"
                                   "  Applying firmware...");
    EXPECT_EQ(clock_.sleptMs(), 0u);
}

class Qcc53Download : public HeadsetTest {};

TEST_F(Qcc53Download, SplitsSectionsInto1019ByteBlocksWithTheLastMarked) {
    plug(qcc_config());
    struct Case {
        size_t size;
        std::vector<size_t> blocks;
    };
    // Sizes of 0, 1 and 1020 bytes on either side of the 1019-byte block size; 0 bytes produce no
    // block at all.
    const Case cases[] = {
        {0, {}}, {1, {1}}, {1019, {1019}}, {1020, {1019, 1}}, {2038, {1019, 1019}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        headset().clearRequests();
        std::vector<uint8_t> data = test_pattern(c.size, 3);
        hid_device* device = hid_open(kProduct);
        ASSERT_NE(device, nullptr);

        EXPECT_EQ(qcc53_download_blocks(device, data.data(), data.size()), DEVICE_OK);
        hid_close(device);

        std::vector<std::vector<uint8_t>> frames = headset().requests();
        // The frames are prepare, then one frame per block, then verify.
        ASSERT_EQ(frames.size(), c.blocks.size() + 2);
        EXPECT_EQ(frames.front()[1], 0x05);
        EXPECT_EQ(frames.front()[2], 0);
        EXPECT_EQ(frames.back()[1], 0x07);
        size_t offset = 0;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            // The last block uses 0x0E even when it is the only one; all earlier blocks use 0x06.
            uint8_t command = i + 1 == c.blocks.size() ? 0x0E : 0x06;
            expect_block(frames[i + 1], command, data.data() + offset, c.blocks[i]);
            offset += c.blocks[i];
        }
        EXPECT_EQ(headset().receivedSection(0), data);
    }
}

TEST_F(Qcc53Download, PercentageIsRoundedDown) {
    plug(qcc_config());
    std::vector<uint8_t> data = test_pattern(200 * 1019, 9);
    hid_device* device = hid_open(kProduct);
    ASSERT_NE(device, nullptr);

    EXPECT_EQ(qcc53_download_blocks(device, data.data(), data.size()), DEVICE_OK);
    hid_close(device);

    std::string text = console_.text();
    EXPECT_TRUE(text.starts_with(
        "      Preparing for download...done.\n      Progress:   0%\b\b\b\b  0%\b\b\b\b  1%"));
    EXPECT_TRUE(text.ends_with("\b\b\b\b 99%\b\b\b\b100%\n      Downloading complete\n"));
}

TEST_F(Qcc53Download, EmptySectionSendsNoBlock) {
    plug(qcc_config());
    hid_device* device = hid_open(kProduct);
    ASSERT_NE(device, nullptr);

    // The prepare step still runs and prints "done", but the progress never moves past 0%.
    EXPECT_EQ(qcc53_download_blocks(device, nullptr, 0), DEVICE_OK);
    hid_close(device);

    EXPECT_EQ(console_.text(),
              "      Preparing for download...done.\n      Progress:   0%"
              "\n      Downloading complete\n");
}

class Qcc53Commands : public HeadsetTest {};

TEST_F(Qcc53Commands, FormatsTheFirmwareVersionByKind) {
    struct Case {
        uint8_t kind;
        const char* text;
    };
    const Case cases[] = {
        {0, "v1.2build5"}, {1, "v1.2rc9build5"}, {2, "v1.2.9build5"}, {7, "v1.2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VirtualHeadsetConfig config = qcc_config();
        config.version = {1, 2, c.kind, 9, 5};
        headset_.reset();
        plug(config);
        // Starting from "stale" shows the slot overwrites the whole buffer instead of appending.
        char text[32] = "stale";
        EXPECT_EQ(qcc_slot<SLOT_READ_FIRMWARE_VERSION>()(kProduct, text, sizeof text), DEVICE_OK);
        EXPECT_STREQ(text, c.text);
        char alt[32] = "";
        EXPECT_EQ(qcc_slot<SLOT_READ_FIRMWARE_VERSION_ALT>()(kProduct, alt, sizeof alt), DEVICE_OK);
        EXPECT_STREQ(alt, c.text);
    }
}

TEST_F(Qcc53Commands, VersionTextIsCutToTheBuffer) {
    VirtualHeadsetConfig config = qcc_config();
    config.version = {1, 2, 2, 9, 5};
    plug(config);
    char text[6];
    std::memset(text, 'x', sizeof text);
    // A 6-byte buffer keeps five characters plus the terminator: "v1.2.".
    EXPECT_EQ(qcc_slot<SLOT_READ_FIRMWARE_VERSION>()(kProduct, text, sizeof text), DEVICE_OK);
    EXPECT_STREQ(text, "v1.2.");

    hid_device* device = hid_open(kProduct);
    ASSERT_NE(device, nullptr);
    char open_text[3];
    EXPECT_EQ(qcc_slot<SLOT_OPEN_READ_FIRMWARE_VERSION>()(device, open_text, sizeof open_text),
              DEVICE_OK);
    hid_close(device);
    EXPECT_STREQ(open_text, "v1");
}

TEST_F(Qcc53Commands, ShortVersionReplyIsUnreadable) {
    VirtualHeadsetConfig config = qcc_config();
    config.shortVersionReply = true;
    plug(config);
    char text[32] = "";
    // A version reply too short to hold the fields gives DEVICE_ERR_READ.
    EXPECT_EQ(qcc_slot<SLOT_READ_FIRMWARE_VERSION>()(kProduct, text, sizeof text), DEVICE_ERR_READ);
}

TEST_F(Qcc53Commands, ModelNameDropsATrailingVersion) {
    struct Case {
        std::string reported;
        const char* name;
    };
    // Only a final word of lowercase v followed by a digit, together with the space before it, is
    // dropped. "vb", "vx", a bare "v", an uppercase "V1" or a v-word with no space before it are
    // kept, and in "VX-F v2 v3.1" only the last word goes.
    const Case cases[] = {
        {"VX-E v1.0", "VX-E"},       {"VX-E vb", "VX-E vb"},
        {"VX-F v2 v3.1", "VX-F v2"}, {"VX-F vx", "VX-F vx"},
        {"VX-G v", "VX-G v"},        {"v1.0", "v1.0"},
        {"VX-G V1", "VX-G V1"},      {" v9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        VirtualHeadsetConfig config = qcc_config();
        config.modelName = c.reported;
        headset_.reset();
        plug(config);
        char name[64] = "stale";
        EXPECT_EQ(qcc_slot<SLOT_READ_MODEL_NAME>()(kProduct, name, sizeof name), DEVICE_OK);
        EXPECT_STREQ(name, c.name);
        // The read asks for attribute 0x3C in its first parameter byte.
        EXPECT_EQ(requests_of(0x03).at(0)[2], 0x3C);
    }
}

TEST_F(Qcc53Commands, ModelNameUnitCounts) {
    const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40 characters
    struct Case {
        const char* name;
        std::string reported;
        std::optional<uint32_t> units;
        int32_t status;
        std::string expected;
    };
    const Case cases[] = {
        {"no units", "VX-E", 0u, DEVICE_ERR_NOT_FOUND, "stale"},
        {"only unit 0", "VX-E", 1u, DEVICE_OK, ""},
        {"fewer units than characters", "VX-E", 3u, DEVICE_OK, "VX"},
        {"longer than the reply holds", long_name, std::nullopt, DEVICE_OK,
         long_name.substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualHeadsetConfig config = qcc_config();
        config.modelName = c.reported;
        config.nameUnits = c.units;
        headset_.reset();
        plug(config);
        char name[64] = "stale";
        EXPECT_EQ(qcc_slot<SLOT_READ_MODEL_NAME>()(kProduct, name, sizeof name), c.status);
        EXPECT_EQ(std::string(name), c.expected);
    }
}

TEST_F(Qcc53Commands, ModelNameFailuresAreNotFound) {
    char name[16] = "";
    // Both a missing headset and a rejected read are reported as DEVICE_ERR_NOT_FOUND, unlike
    // other slots, which report a rejection as DEVICE_ERR_UNSUPPORTED.
    EXPECT_EQ(qcc_slot<SLOT_READ_MODEL_NAME>()(kProduct, name, sizeof name), DEVICE_ERR_NOT_FOUND);

    VirtualHeadsetConfig config = qcc_config();
    config.rejectCommand = 0x03;
    plug(config);
    EXPECT_EQ(qcc_slot<SLOT_READ_MODEL_NAME>()(kProduct, name, sizeof name), DEVICE_ERR_NOT_FOUND);
}

class Qcc53Language : public HeadsetTest {
  protected:
    // Reads attribute 0x36 directly, then clears the request log so that later checks see only the
    // slot's own requests.
    family_reply read_language_attribute() {
        family_reply reply{};
        EXPECT_EQ(family_exchange_own(kProduct, family_make_request(0x03, {0x36}), reply),
                  DEVICE_OK);
        headset().clearRequests();
        return reply;
    }
};

TEST_F(Qcc53Language, RewritesOnlyTheLanguageByte) {
    VirtualHeadsetConfig config = qcc_config();
    config.language = 1;
    config.languageUnits = 5;
    plug(config);
    family_reply read = read_language_attribute();

    // The headset keeps one byte: a wider ID would arrive cut, so it is refused unsent.
    EXPECT_EQ(qcc_slot<SLOT_SET_LANGUAGE>()(kProduct, 0x0107), DEVICE_ERR_INVALID_PARAM);
    EXPECT_TRUE(headset().requests().empty());
    EXPECT_EQ(qcc_slot<SLOT_SET_LANGUAGE>()(kProduct, 0x07), DEVICE_OK);

    ASSERT_EQ(requests_of(0x04).size(), 1u);
    std::vector<uint8_t> write = requests_of(0x04)[0];
    // The write repeats the read's 5 units (10 bytes, so two bytes per unit) from reply offset 5
    // and changes only byte 7, the second byte of unit 1.
    std::vector<uint8_t> expected(HID_REQUEST_SIZE, 0);
    expected[0] = 0x01;
    expected[1] = 0x04;
    expected[2] = 0x36;
    expected[3] = 5;
    std::copy(read.begin() + 5, read.begin() + 5 + 10, expected.begin() + 4);
    expected[7] = 0x07;
    EXPECT_EQ(write, expected);
    EXPECT_EQ(headset().currentLanguage(), 0x07);
    // The write is followed by a 1000 ms wait.
    EXPECT_EQ(clock_.sleptMs(), 1000u);
}

// Without unit 1 there is nowhere to put the language; part of a longer attribute cannot be
// written back whole. Nothing is written, and the caller hears so.
TEST_F(Qcc53Language, WritesNothingForAShortOrOverlongAttribute) {
    struct Case {
        uint32_t units;
        int32_t status;
    };
    // 0 and 1 units leave no room for unit 1, while 32 and 200 units are longer than one write can
    // carry back whole.
    const Case cases[] = {{0, DEVICE_ERR_EXECUTE},
                          {1, DEVICE_ERR_EXECUTE},
                          {32, DEVICE_ERR_EXECUTE},
                          {200, DEVICE_ERR_EXECUTE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        VirtualHeadsetConfig config = qcc_config();
        config.languageUnits = c.units;
        headset_.reset();
        plug(config);

        EXPECT_EQ(qcc_slot<SLOT_SET_LANGUAGE>()(kProduct, 3), c.status);

        // Only the attribute read (0x03) is sent, and the language keeps its starting value of 1.
        EXPECT_EQ(headset().commandLog(), std::vector<uint8_t>{0x03});
        EXPECT_EQ(headset().currentLanguage(), 1);
    }
}

TEST_F(Qcc53Language, ReportsFailures) {
    // Without a headset the write is DEVICE_ERR_NOT_FOUND; a rejected write (0x04) is
    // DEVICE_ERR_UNSUPPORTED.
    EXPECT_EQ(qcc_slot<SLOT_SET_LANGUAGE>()(kProduct, 3), DEVICE_ERR_NOT_FOUND);

    VirtualHeadsetConfig config = qcc_config();
    config.rejectCommand = 0x04;
    plug(config);
    EXPECT_EQ(qcc_slot<SLOT_SET_LANGUAGE>()(kProduct, 3), DEVICE_ERR_UNSUPPORTED);
}

}  // namespace

namespace {

// Runs an on-open-device slot on a headset opened for the call.
template <typename Fn>
std::function<int32_t(std::string&)> on_open_device(Fn slot_fn) {
    // Opens the headset, runs the slot, and closes the device again whatever the slot returned.
    return [slot_fn](std::string& decoded) {
        hid_device* device = hid_open(kProduct);
        int32_t status = slot_fn(device, decoded);
        hid_close(device);
        return status;
    };
}

TEST_F(Qcc53Commands, SendsAndDecodesEveryDeviceSlot) {
    plug(qcc_config());
    std::vector<SlotCase> cases = common_slot_cases(*qcc53_commands(), kProduct);
    // Each case gives the call, the command and parameter bytes it must send, and the text it must
    // decode.
    std::vector<SlotCase> own = {
        {"command 0x0C",
         [](std::string&) { return qcc_slot<SLOT_COMMAND_0C>()(kProduct); },
         {{0x0C}},
         ""},
        {"command 0xF0",
         [](std::string&) { return qcc_slot<SLOT_COMMAND_F0>()(kProduct); },
         {{0xF0}},
         ""},
        {"record 0x66 takes 6 bytes",
         record_call(qcc_slot<SLOT_READ_RECORD_66>(), kProduct, 7, 8),
         {{0x66, 7}},
         "101112131415EEEE"},
        {"record 0x66 shorter buffer",
         record_call(qcc_slot<SLOT_READ_RECORD_66>(), kProduct, 1, 4),
         {{0x66, 1}},
         "10111213"},
        {"record 0x67 takes 2 bytes",
         record_call(qcc_slot<SLOT_READ_RECORD_67>(), kProduct, 9, 4),
         {{0x67, 9}},
         "1011EEEE"},
        {"address on an open device",
         on_open_device([](hid_device* device, std::string& decoded) {
             char text[13];
             int32_t status = qcc_slot<SLOT_OPEN_READ_BT_ADDRESS>()(device, text, sizeof text);
             decoded = text;
             return status;
         }),
         {{0x02}},
         "001A7DDA7113"},
        {"version on an open device",
         on_open_device([](hid_device* device, std::string& decoded) {
             char text[32];
             int32_t status =
                 qcc_slot<SLOT_OPEN_READ_FIRMWARE_VERSION>()(device, text, sizeof text);
             decoded = text;
             return status;
         }),
         {{0x01}},
         "v1.0.0build1"},
        {"prepare",
         on_open_device([](hid_device* device, std::string&) {
             return qcc_slot<SLOT_OPEN_PREPARE_DOWNLOAD>()(device);
         }),
         {{0x05, 0}},
         ""},
        {"verify",
         on_open_device([](hid_device* device, std::string&) {
             return qcc_slot<SLOT_OPEN_VERIFY_DOWNLOAD>()(device);
         }),
         {{0x07}},
         ""},
        {"update result",
         on_open_device([](hid_device* device, std::string&) {
             return qcc_slot<SLOT_OPEN_READ_UPDATE_RESULT>()(device);
         }),
         {{0x0A}},
         ""},
        // Last: the headset restarts after it.
        {"apply",
         on_open_device([](hid_device* device, std::string&) {
             return qcc_slot<SLOT_OPEN_APPLY_FIRMWARE>()(device);
         }),
         {{0x08, 0}},
         ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    run_slot_cases(cases);
    EXPECT_EQ(console_.text(), "");
}

TEST_F(Qcc53Commands, FailedExchangesLeaveOutputsAlone) {
    uint16_t value = 77;
    EXPECT_EQ(qcc_slot<SLOT_READ_VALUE_60>()(kProduct, &value), DEVICE_ERR_NOT_FOUND);
    VirtualHeadsetConfig config = qcc_config();
    config.rejectCommand = 0x60;
    plug(config);
    EXPECT_EQ(qcc_slot<SLOT_READ_VALUE_60>()(kProduct, &value), DEVICE_ERR_UNSUPPORTED);
    // The rejected read leaves the output at its earlier value of 77.
    EXPECT_EQ(value, 77);
}

TEST_F(Qcc53Commands, UpdateResultOtherThanOneIsPrinted) {
    VirtualHeadsetConfig config = qcc_config();
    config.resultByte = 3;
    plug(config);
    hid_device* device = hid_open(kProduct);
    // A result other than 1 is printed in brackets and returned as DEVICE_ERR_UPDATE_FAILURE.
    EXPECT_EQ(qcc_slot<SLOT_OPEN_READ_UPDATE_RESULT>()(device), DEVICE_ERR_UPDATE_FAILURE);
    hid_close(device);
    EXPECT_EQ(console_.text(), "result [3]\n");
}

TEST(Qcc53Table, FillsTheFamilySlots) {
    EXPECT_EQ(filled_slots(*qcc53_commands()),
              (std::vector<int>{0,  1,  2,  4,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16, 19,
                                30, 31, 32, 33, 34, 35, 38, 39, 40, 41, 42, 43, 44, 47, 48}));
    // The update slot holds qcc53_update itself, which the tests above also call directly.
    EXPECT_EQ(qcc_slot<SLOT_UPDATE>(), &qcc53_update);
}

TEST(Qcc53Texts, KeyButtonAndRotaryNames) {
    struct Case {
        const char* name;
        std::function<int32_t(char*, size_t)> call;
        size_t size;
        const char* initial;
        const char* expected;
    };
    // The fourth value, 9, appears only if the three-button or two-rotary limit is exceeded, so
    // its absence shows each limit holds.
    const uint8_t states[] = {1, 0, 2, 9};
    auto keys = [](uint32_t mask) {
        return [mask](char* text, size_t size) {
            return qcc_slot<SLOT_KEY_NAMES>()(kProduct, text, size, mask);
        };
    };
    auto buttons = [&states](uint16_t product, size_t count) {
        return [&states, product, count](char* text, size_t size) {
            return qcc_slot<SLOT_BUTTON_STATE_TEXT>()(product, text, size, states, count);
        };
    };
    auto rotary = [&states](size_t count) {
        return [&states, count](char* text, size_t size) {
            return qcc_slot<SLOT_ROTARY_TEXT>()(kProduct, text, size, states, count);
        };
    };
    // Key names come from mask bits 0 to 2, always joined by two separators, with higher bits
    // ignored. Button and rotary text is appended to what the buffer already holds. Every result
    // is cut to size - 1 characters; a product of another family adds no button names.
    const Case cases[] = {
        {"all keys", keys(7), 64, "x", "MFB_PHONE|MFB_JOG|VOX_DET"},
        {"middle key", keys(2), 64, "x", "|MFB_JOG|"},
        {"no key, higher bits ignored", keys(0xF8), 64, "x", "||"},
        {"keys cut", keys(7), 8, "x", "MFB_PHO"},
        {"buttons", buttons(kProduct, 3), 64, "", "CENTER[1]VOL_UP[0]VOL_DN[2]"},
        {"at most three buttons", buttons(0x3370, 4), 64, "", "CENTER[1]VOL_UP[0]VOL_DN[2]"},
        {"buttons appended", buttons(kProduct, 1), 64, "S:", "S:CENTER[1]"},
        {"buttons cut", buttons(kProduct, 3), 12, "", "CENTER[1]VO"},
        {"buttons of another family", buttons(0x5410, 3), 64, "S:", "S:"},
        {"rotary", rotary(2), 64, "", "CW[1]CCW[0]"},
        {"at most two rotary states", rotary(3), 64, "", "CW[1]CCW[0]"},
        {"rotary cut", rotary(2), 4, "", "CW["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[64];
        // The buttons and rotary cases append, so the initial text is part of the expected result.
        std::snprintf(text, sizeof text, "%s", c.initial);
        EXPECT_EQ(c.call(text, c.size), DEVICE_OK);
        EXPECT_STREQ(text, c.expected);
    }
}

}  // namespace
