// Progress from the device link to the main thread: the relay's coalescing in stepped time,
// and the acknowledged blocks of real installations on both families.

#include "services/transfer_progress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "services/main_thread.h"
#include "services/usb_manager.h"
#include "tests/device/device_test_fixture.h"
#include "tests/support/async_test_support.h"

// Found by gtest through the argument's namespace.
void PrintTo(const TransferProgress& p, std::ostream* out) {
    *out << p.done << "/" << p.total;
}

namespace {

using namespace std::chrono_literals;

TEST(TransferProgressRelayTest, DeliversTheLatestFigureAtMostOncePerInterval) {
    SteppingClock clock;
    std::vector<TransferProgress> delivered;
    std::vector<bool> onMain;
    auto relay = TransferProgressRelay::create(
        [&](TransferProgress p) {
            delivered.push_back(p);
            onMain.push_back(onMainThread());
        },
        clock);

    // The first figure goes at once; a burst right after it waits out the interval, and only
    // its latest figure is delivered.
    relay->report({1, 50});
    async_test::spinUntil([&] { return !delivered.empty(); });
    std::thread worker([&] {
        for (qint64 k = 2; k <= 50; ++k)
            relay->report({k, 50});
    });
    worker.join();
    async_test::spinUntil([&] { return delivered.back().done == 50; });
    EXPECT_EQ(delivered, (std::vector<TransferProgress>{{1, 50}, {50, 50}}));
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{33ms}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));

    // A figure held back is handed over by finish(), and nothing comes after it.
    relay->report({1, 50});
    relay->report({2, 50});
    async_test::spinUntil([&] { return clock.sleeps().size() == 2u; });  // held back
    relay->finish();
    EXPECT_EQ(delivered.back(), (TransferProgress{2, 50}));
    const size_t count = delivered.size();
    relay->report({3, 50});
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.size(), count);
}

// Time stands still, and a sleep lasts until it is stopped: the interval after a delivery
// never runs out by itself.
class HeldClock final : public ServiceClock {
  public:
    std::chrono::steady_clock::time_point now() const override { return {}; }
    std::chrono::system_clock::time_point wallNow() const override { return {}; }
    QCoro::Task<bool> sleep(std::chrono::milliseconds, std::stop_token stop) override {
        ++sleeps_;
        while (!stop.stop_requested())
            co_await turns_.sleep(0ms, stop);
        co_return false;
    }
    int sleeps() const { return sleeps_.load(); }

  private:
    std::atomic<int> sleeps_{0};
    SteppingClock turns_;  // one turn of the event loop per step
};

// A worker reporting block after block while the main thread keeps turning its loop: once a
// delivery waits out its interval, the reports only store their figures, without a lock and
// without waking the main thread.
TEST(TransferProgressRelayTest, ReportsWhileADeliveryWaitsDoNotWakeTheMainThread) {
    constexpr qint64 kBlocks = 2000;
    HeldClock clock;
    std::vector<TransferProgress> delivered;
    auto relay =
        TransferProgressRelay::create([&](TransferProgress p) { delivered.push_back(p); }, clock);
    relay->report({1, kBlocks});
    async_test::spinUntil([&] { return delivered.size() == 1u; });

    std::atomic<bool> reported{false};
    std::thread worker([&] {
        for (qint64 k = 2; k <= kBlocks; ++k) {
            relay->report({k, kBlocks});
            std::this_thread::yield();
        }
        reported = true;
    });
    async_test::spinUntil([&] { return reported.load(); });
    worker.join();
    async_test::spinUntil([&] { return clock.sleeps() == 1; });
    // The first figure, then the one that started the wait; nothing per block after that.
    EXPECT_EQ(relay->mainThreadWakeUps(), 2u);
    EXPECT_EQ(delivered.size(), 1u);

    relay->finish();
    EXPECT_EQ(delivered.back(), (TransferProgress{kBlocks, kBlocks}));
    // The stopped wait lets go of the relay.
    const std::weak_ptr<TransferProgressRelay> weak = relay;
    relay.reset();
    async_test::spinUntil([&] { return weak.expired(); });
}

struct FamilyCase {
    std::string name;
    uint16_t product;
    size_t firmwareSize;
    size_t promptsSize;
    qint64 blocks;  // of every section the family sends
};

class InstallationProgressTest : public HeadsetTest,
                                 public ::testing::WithParamInterface<FamilyCase> {};

// A headset with latency on the device clock: the figures the main thread sees follow the
// blocks the headset has received, never go back, and end at the whole installation before
// the call returns.
TEST_P(InstallationProgressTest, FollowsTheAcknowledgedBlocksOfTheWholeInstallation) {
    const FamilyCase& c = GetParam();
    VirtualHeadsetConfig config;
    config.productId = c.product;
    config.latencyMs = 25;
    plug(config);
    const std::vector<uint8_t> image = test_image(
        c.product, test_firmware(c.firmwareSize, {2, 1, 0, 0, 3}), test_pattern(c.promptsSize, 9));
    const FirmwarePayload payload = FirmwarePayload::memory(
        QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())));

    struct Seen {
        TransferProgress progress;
        size_t atHeadset;
    };
    std::vector<Seen> seen;
    const bool legacy = c.product == 0x5410;
    auto blocksAtHeadset = [&] {
        size_t blocks = 0;
        for (uint8_t command : headset().commandLog()) {
            if (command == 0x06 || command == 0x0E) ++blocks;
        }
        return legacy ? blocks - 1 : blocks;  // the legacy 0x0E is the mode change
    };
    QElapsedTimer timer;
    timer.start();
    async_test::run(UsbManager().updateFirmware(c.product, payload, {}, std::stop_token(),
                                                [&](TransferProgress p) {
                                                    seen.push_back({p, blocksAtHeadset()});
                                                }));
    const qint64 elapsedMs = timer.elapsed();

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().progress, (TransferProgress{c.blocks, c.blocks}));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].progress.total, c.blocks);
        EXPECT_GE(seen[i].progress.done, 1);
        EXPECT_LE(static_cast<size_t>(seen[i].progress.done), seen[i].atHeadset);
        if (i > 0) {
            EXPECT_GT(seen[i].progress.done, seen[i - 1].progress.done);
        }
    }
    // About 30 a second at most, whatever the number of blocks.
    EXPECT_LE(static_cast<qint64>(seen.size()), elapsedMs / 33 + 2);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, InstallationProgressTest,
                         ::testing::Values(FamilyCase{"qcc", 0x3350, 120 * 1019, 500, 120},
                                           FamilyCase{"legacy", 0x5410, 80 * 1019 + 5, 39 * 1019,
                                                      120}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
