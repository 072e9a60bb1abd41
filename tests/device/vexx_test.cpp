/*
 * Tests the legacy Vexx command table against a simulated headset that the HeadsetTest fixture
 * plugs in. Update tests build an image in memory and pass it to the table's update slot. They
 * then check the console text, the order of command bytes the headset logged, the bytes each image
 * section delivered, the restarts, and the time slept on the fake clock. Other tests run the
 * command slots through shared and own slot cases, check which family slots the table fills, and
 * check the key and button name texts. A test that never calls plug runs with no headset present.
 */
#include "device/vexx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "device/device_family.h"
#include "device/hid_transport.h"
#include "tests/device/device_test_fixture.h"

namespace {

// Default product ID for both the plugged headset and the image built by install.
constexpr uint16_t kProduct = 0x5410;
// Version written into the test firmware; after a good install the headset must report exactly
// this as its current version.
constexpr sim_firmware_version kNewVersion{3, 4, 0, 0, 12};

// Only product and model name are set here; tests change other fields such as rejectCommand,
// neverReturn, resultByte or silentBlock before plugging.
VirtualHeadsetConfig legacy_config(uint16_t product = kProduct) {
    VirtualHeadsetConfig config;
    config.productId = product;
    config.modelName = "VX-A";
    return config;
}

// Fetches the entry stored at the compile-time Slot of the Vexx table, so tests call what the
// table holds rather than a function picked by name.
template <int Slot>
auto legacy_slot() {
    return device_table_get<Slot>(*vexx_commands());
}

class VexxUpdate : public HeadsetTest {
  protected:
    // Format 2 images carry the product ID, while format 1 images are built with product 0. The
    // image is kept in image_ so the memory source still points at live bytes while the update
    // slot reads it.
    int32_t install(uint16_t product = kProduct, int format_version = 2) {
        image_ = test_image(format_version == 2 ? product : 0, firmware_, prompts_, format_version);
        firmware_source source = memory_source(image_);
        return legacy_slot<SLOT_UPDATE>()(product, &source);
    }

    // 1500 bytes go out as blocks of 1019 and 481, the split the first test checks.
    std::vector<uint8_t> firmware_ = test_firmware(1500, kNewVersion);
    // A single byte, so the voice prompts fit in one block.
    std::vector<uint8_t> prompts_ = test_pattern(1, 0x77);
    std::vector<uint8_t> image_;
};

TEST_F(VexxUpdate, ChangesModeThenInstallsFirmwareAndVoicePrompts) {
    plug(legacy_config());

    ASSERT_EQ(install(), DEVICE_OK);

    // The firmware progress shows 67% after the first block because 1019 of 1500 bytes is 67.9%,
    // shown truncated; the one-block prompts jump straight from 0% to 100%.
    EXPECT_EQ(console_.text(),
              "  Changing mode to download...done\n"
              "  Downloading...\n"
              "    Downloading BT firmware...\n"
              "      Preparing for download...done.\n"
              "      Progress:   0%\b\b\b\b 67%\b\b\b\b100%"
              "\n      Downloading complete\n"
              "    Downloading Voice prompts...\n"
              "      Preparing for download...done.\n"
              "      Progress:   0%\b\b\b\b100%"
              "\n      Downloading complete\n"
              "  Applying firmware...");
    EXPECT_EQ(headset().commandLog(),
              (std::vector<uint8_t>{0x0E, 0x05, 0x06, 0x06, 0x07, 0x05, 0x06, 0x07, 0x08, 0x0A}));
    // The mode change request carries 0 in byte 2, and the two prepares carry 0 and 1 there, one
    // for each section in order.
    EXPECT_EQ(requests_of(0x0E).at(0)[2], 0);
    std::vector<std::vector<uint8_t>> prepares = requests_of(0x05);
    ASSERT_EQ(prepares.size(), 2u);
    EXPECT_EQ(prepares[0][2], 0);
    EXPECT_EQ(prepares[1][2], 1);
    std::vector<std::vector<uint8_t>> blocks = requests_of(0x06);
    ASSERT_EQ(blocks.size(), 3u);
    // The two firmware blocks add up to the whole image section: 1019 + 481 = 1500 bytes.
    expect_block(blocks[0], 0x06, firmware_.data(), 1019);
    expect_block(blocks[1], 0x06, firmware_.data() + 1019, 481);
    expect_block(blocks[2], 0x06, prompts_.data(), 1);
    EXPECT_EQ(headset().receivedSection(0), firmware_);
    EXPECT_EQ(headset().receivedSection(1), prompts_);
    EXPECT_EQ(headset().currentVersion(), kNewVersion);
    // One restart follows the mode change and one follows applying, and each waits
    // FAMILY_RESTART_WAIT_MS on the fake clock.
    EXPECT_EQ(headset().restarts(), 2);
    EXPECT_EQ(clock_.sleptMs(), 2u * FAMILY_RESTART_WAIT_MS);
    // Every HID handle the update opened must be closed again, on success as well as on the error
    // paths tested below.
    EXPECT_EQ(hid_live_device_count(), 0);
}

TEST_F(VexxUpdate, FormatVersion1ImagesSuitEveryProduct) {
    for (uint16_t product : {0x5410, 0x5412, 0x5414, 0x5418}) {
        SCOPED_TRACE(product);
        // Each product gets a fresh headset, so sections and logs from the previous loop pass
        // don't carry over.
        headset_.reset();
        plug(legacy_config(product));
        EXPECT_EQ(install(product, 1), DEVICE_OK);
        EXPECT_EQ(headset().receivedSection(1), prompts_);
    }
}

// Each image fault must return its own status before any request reaches the headset and before
// anything is printed. Flipping the low bit of the last byte damages the last section.
TEST_F(VexxUpdate, ImageProblemsStopBeforeTheHeadsetIsTouched) {
    plug(legacy_config());
    std::vector<uint8_t> damaged = test_image(kProduct, firmware_, prompts_);
    damaged.back() ^= 0x01;
    std::vector<uint8_t> other = test_image(0x5412, firmware_, prompts_);
    // Sound as a container, but without the voice prompts the installation sends second.
    const image_section_input firmware_only[] = {{firmware_.data(), firmware_.size()}};
    std::vector<uint8_t> one_section = image_build({2, kProduct}, firmware_only, 1);
    struct Case {
        const char* name;
        firmware_source source;
        int32_t status;
    };
    const Case cases[] = {
        {"other product", memory_source(other), DEVICE_ERR_PRODUCT_MISMATCH},
        {"damaged section", memory_source(damaged), DEVICE_ERR_INVALID_FIRMWARE},
        {"missing file", {"/nonexistent/image.bin", nullptr, 0}, DEVICE_ERR_FILE_NOT_FOUND},
        {"firmware section only", memory_source(one_section), DEVICE_ERR_INVALID_FIRMWARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls vexx_update directly; the table test below shows it is the same function the
        // update slot holds.
        EXPECT_EQ(vexx_update(kProduct, &c.source), c.status);
    }
    EXPECT_TRUE(headset().requests().empty());
    EXPECT_EQ(console_.text(), "");
}

TEST_F(VexxUpdate, HeadsetAbsentAtStartIsNotFound) {
    EXPECT_EQ(install(), DEVICE_ERR_NOT_FOUND);
    EXPECT_EQ(console_.text(), "");
}

// The mode change command is rejected, yet the session is restarted and the update still succeeds,
// with both restart waits.
TEST_F(VexxUpdate, RejectedModeChangeStillRestartsTheSession) {
    VirtualHeadsetConfig config = legacy_config();
    config.rejectCommand = 0x0E;
    plug(config);

    EXPECT_EQ(install(), DEVICE_OK);

    EXPECT_TRUE(console_.text().starts_with("  Changing mode to download...done\n"));
    EXPECT_EQ(headset().receivedSection(1), prompts_);
    EXPECT_EQ(clock_.sleptMs(), 2u * FAMILY_RESTART_WAIT_MS);
}

TEST_F(VexxUpdate, HeadsetThatNeverReturnsFromTheModeChangeIsGivenUp) {
    VirtualHeadsetConfig config = legacy_config();
    config.neverReturn = true;
    plug(config);

    EXPECT_EQ(install(), DEVICE_ERR_NOT_FOUND);

    EXPECT_EQ(console_.text(), "  Changing mode to download..." + dots(115));
    // The first wait is 5000 ms, then 115 one-second polls each print a dot before the update
    // gives up; only the mode change ever reaches the headset.
    EXPECT_EQ(clock_.sleptMs(), 5000u + 115u * 1000u);
    EXPECT_EQ(headset().commandLog(), std::vector<uint8_t>{0x0E});
}

TEST_F(VexxUpdate, ResultOtherThanOneIsUpdateFailure) {
    VirtualHeadsetConfig config = legacy_config();
    config.resultByte = 0;
    plug(config);

    EXPECT_EQ(install(), DEVICE_ERR_UPDATE_FAILURE);

    // Any result byte other than 1 is printed in brackets and ends in an update failure.
    EXPECT_TRUE(console_.text().ends_with("  Applying firmware...result [0]\n"));
}

TEST_F(VexxUpdate, FailedVoicePromptTransferEndsTheInstallation) {
    VirtualHeadsetConfig config = legacy_config();
    // Blocks count from each prepare: the firmware has one, the voice prompts two.
    config.silentBlock = 2;
    // 900 bytes fit in one block. 1020 bytes of voice prompts need two blocks, 1019 + 1, and the
    // second one, counted from its own prepare, gets no reply, which yields DEVICE_ERR_READ.
    firmware_ = test_firmware(900, kNewVersion);
    prompts_ = test_pattern(1020, 0x33);
    plug(config);

    EXPECT_EQ(install(), DEVICE_ERR_READ);

    EXPECT_EQ(headset().commandLog(),
              (std::vector<uint8_t>{0x0E, 0x05, 0x06, 0x07, 0x05, 0x06, 0x06}));
    EXPECT_EQ(hid_live_device_count(), 0);
}

class VexxCommands : public HeadsetTest {};

// Adds the family's shared slot cases to three Vexx-only cases and runs them all against one
// headset. The 0x0C case expects two requests, one for each session.
TEST_F(VexxCommands, SendsAndDecodesEveryDeviceSlot) {
    plug(legacy_config());
    std::vector<SlotCase> cases = common_slot_cases(*vexx_commands(), kProduct);
    std::vector<SlotCase> own = {
        {"command 0x09",
         [](std::string&) { return legacy_slot<SLOT_COMMAND_09>()(kProduct); },
         {{0x09}},
         ""},
        {"command 0x0C in two sessions",
         [](std::string&) { return legacy_slot<SLOT_COMMAND_0C>()(kProduct); },
         {{0x0C}, {0x0C}},
         ""},
        {"record 0x66 takes 3 bytes",
         record_call(legacy_slot<SLOT_READ_RECORD_66>(), kProduct, 7, 8),
         {{0x66, 7}},
         "101112EEEEEEEEEE"},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    run_slot_cases(cases);
}

// If the first 0x0C is rejected, the slot returns DEVICE_ERR_UNSUPPORTED and never sends the
// second one.
TEST_F(VexxCommands, SecondCommand0CIsOnlySentAfterTheFirstSucceeded) {
    VirtualHeadsetConfig config = legacy_config();
    config.rejectCommand = 0x0C;
    plug(config);
    EXPECT_EQ(legacy_slot<SLOT_COMMAND_0C>()(kProduct), DEVICE_ERR_UNSUPPORTED);
    EXPECT_EQ(headset().commandLog(), std::vector<uint8_t>{0x0C});
}

TEST(VexxTable, FillsTheFamilySlots) {
    // Slot indices the Vexx table fills, in ascending order; any other slot must stay empty.
    EXPECT_EQ(filled_slots(*vexx_commands()),
              (std::vector<int>{1, 4, 6, 16, 17, 19, 30, 31, 32, 33, 34, 35, 38, 39, 40, 43, 44}));
    EXPECT_EQ(legacy_slot<SLOT_UPDATE>(), &vexx_update);
}

TEST(VexxTexts, KeyAndButtonNames) {
    struct Case {
        const char* name;
        std::function<int32_t(char*, size_t)> call;
        const char* expected;
    };
    const uint8_t states[] = {4, 5, 6, 7};
    auto keys = [](uint32_t mask) {
        return [mask](char* text, size_t size) {
            // Product 0 is passed here; the names come from the mask alone. Each set bit picks a
            // name by its position, and each clear bit between two names leaves an empty field:
            // 0x21 sets bits 0 and 5, giving CENTER, four empty fields, then CHARGE_DONE.
            return legacy_slot<SLOT_KEY_NAMES>()(0, text, size, mask);
        };
    };
    // The lambdas capture states by reference; that is only valid because the cases are used
    // inside this scope.
    auto buttons = [&states](size_t count) {
        return [&states, count](char* text, size_t size) {
            return legacy_slot<SLOT_BUTTON_STATE_TEXT>()(kProduct, text, size, states, count);
        };
    };
    const Case cases[] = {
        {"all keys", keys(0x3F), "CENTER|POS|NEG|USB_DET|MIC_VOX_DET|CHARGE_DONE"},
        {"first and last key", keys(0x21), "CENTER|||||CHARGE_DONE"},
        {"buttons", buttons(4), "CENTER[4]POS[5]NEG[6]"},
        {"one button", buttons(1), "CENTER[4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty 64-byte buffer, so text left over from an earlier case
        // can't pass a check.
        char text[64] = "";
        EXPECT_EQ(c.call(text, sizeof text), DEVICE_OK);
        EXPECT_STREQ(text, c.expected);
    }
}

}  // namespace
