#include "device/device_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/hid_transport.h"
#include "device/qcc53.h"
#include "tests/device/device_test_fixture.h"

namespace {

struct Report {
    uint32_t sent;
    uint32_t total;
    size_t blocksAtHeadset;  // data blocks the headset had received when the report came

    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& r, std::ostream* os) {
    *os << r.sent << "/" << r.total << "@" << r.blocksAtHeadset;
}

struct FamilyCase {
    std::string name;
    uint16_t product;
    size_t firmwareSize;
    size_t promptsSize;
    uint32_t expectedTotal;  // every section the family sends
};

class TransferProgress : public HeadsetTest, public ::testing::WithParamInterface<FamilyCase> {
  protected:
    void TearDown() override { device_set_transfer_progress(nullptr, nullptr); }

    static void record(uint32_t sent, uint32_t total, void* context) {
        auto* self = static_cast<TransferProgress*>(context);
        size_t blocks = 0;
        for (uint8_t command : self->headset().commandLog()) {
            // 0x0E is the last data block of the QCC family; the legacy mode change comes
            // before any block and is counted out below.
            if (command == 0x06 || command == 0x0E) ++blocks;
        }
        if (self->modeChange_) --blocks;
        self->reports_.push_back({sent, total, blocks});
    }

    int32_t install(const FamilyCase& c) {
        VirtualHeadsetConfig config;
        config.productId = c.product;
        config.latencyMs = 40;
        plug(config);
        modeChange_ = c.product == 0x5410;
        image_ = test_image(c.product, test_firmware(c.firmwareSize, {2, 0, 0, 0, 1}),
                            test_pattern(c.promptsSize, 0x33));
        firmware_source source = memory_source(image_);
        return device_update_firmware(c.product, &source, nullptr, nullptr);
    }

    bool modeChange_ = false;
    std::vector<uint8_t> image_;
    std::vector<Report> reports_;
};

TEST_P(TransferProgress, CountsAcknowledgedBlocksOfEverySectionWithTheConsoleUnchanged) {
    const FamilyCase& c = GetParam();
    ASSERT_EQ(install(c), DEVICE_OK);
    const std::string withoutHook = console_.text();
    ASSERT_TRUE(reports_.empty());

    device_set_transfer_progress(record, this);
    ASSERT_EQ(install(c), DEVICE_OK);

    std::vector<Report> expected;
    for (uint32_t k = 1; k <= c.expectedTotal; ++k)
        expected.push_back({k, c.expectedTotal, k});
    EXPECT_EQ(reports_, expected);
    EXPECT_EQ(console_.text(), withoutHook + withoutHook);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, TransferProgress,
                         ::testing::Values(
                             // QCC: the firmware section only, 1019-byte blocks.
                             FamilyCase{"qcc", 0x3350, 3 * 1019 + 1, 700, 4},
                             // Legacy: firmware then voice prompts, one count across both.
                             FamilyCase{"legacy", 0x5410, 2 * 1019, 1020, 4}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TransferProgress, StopsWhereTheTransferFailsAndStaysOnItsThread) {
    const FamilyCase qcc{"qcc", 0x3350, 5 * 1019, 0, 5};
    device_set_transfer_progress(record, this);

    // An installation on another thread does not report to this thread's hook.
    int32_t elsewhere = DEVICE_OK;
    std::thread other([&] { elsewhere = install(qcc); });
    other.join();
    EXPECT_EQ(elsewhere, DEVICE_OK);
    EXPECT_TRUE(reports_.empty());

    VirtualHeadsetConfig config;
    config.removeAtBlock = 3;
    plug(config);
    image_ = test_image(0x3350, test_pattern(5 * 1019, 1), {});
    firmware_source source = memory_source(image_);
    EXPECT_NE(device_update_firmware(0x3350, &source, nullptr, nullptr), DEVICE_OK);
    EXPECT_EQ(reports_, (std::vector<Report>{{1, 5, 1}, {2, 5, 2}}));

    // Cleared: nothing more is reported.
    device_set_transfer_progress(nullptr, nullptr);
    reports_.clear();
    ASSERT_EQ(install(qcc), DEVICE_OK);
    EXPECT_TRUE(reports_.empty());
}

// Blocks sent outside an installation (the block transfer called on its own) are not counted
// against the total of an earlier one.
TEST_F(TransferProgress, BlockTransferOutsideAnInstallationIsNotReported) {
    ASSERT_EQ(install({"qcc", 0x3350, 1019, 0, 1}), DEVICE_OK);
    device_set_transfer_progress(record, this);
    hid_device* device = hid_open(0x3350);
    ASSERT_NE(device, nullptr);
    const std::vector<uint8_t> data = test_pattern(3000, 2);
    EXPECT_EQ(qcc53_download_blocks(device, data.data(), data.size()), DEVICE_OK);
    hid_close(device);
    EXPECT_TRUE(reports_.empty());
}

TEST(TransferBlocks, SectionSizesRoundUpToWholeBlocks) {
    const std::pair<uint64_t, uint32_t> cases[] = {{0, 0},    {1, 1},    {1019, 1},
                                                   {1020, 2}, {2038, 2}, {0xFFFFFFFFull, 4214885}};
    for (const auto& [size, blocks] : cases)
        EXPECT_EQ(device_transfer_blocks(size), blocks) << size;
}

}  // namespace
