// The sleep and shutdown inhibitor against a fake logind on a private bus: the call logind
// receives, the lock held while the hold lives and given back as it goes, and silence where
// there is no logind or no bus at all.
#include "services/sleep_inhibitor.h"

#include <gtest/gtest.h>

#include "tests/support/async_test_support.h"
#include "tests/support/fake_logind.h"

namespace {

const QString kWhy = QStringLiteral("Firmware goes onto the headset");

TEST(SleepInhibitorTest, HoldsLogindsBlockingLockUntilTheHoldGoes) {
    const FakeLogind logind;
    ASSERT_TRUE(logind.running());
    const SleepInhibitor inhibitor(logind.clientConnection());
    {
        const SleepInhibitor::Hold hold = inhibitor.hold(kWhy);
        async_test::spinUntil([&] { return hold.held(); });
        ASSERT_EQ(logind.calls().size(), 1);
        EXPECT_EQ(logind.calls()[0],
                  (QStringList{"sleep:shutdown:idle", "Halvik Updater", kWhy, "block"}));
        EXPECT_EQ(logind.locksHeld(), 1);
    }
    // The reply that carried the lock is freed with its watcher on a later turn of the loop.
    async_test::spinUntil([&] { return logind.locksHeld() == 0; });
}

TEST(SleepInhibitorTest, AHoldGoneBeforeLogindAnsweredGivesTheLockBackOnArrival) {
    const FakeLogind logind;
    ASSERT_TRUE(logind.running());
    const SleepInhibitor inhibitor(logind.clientConnection());
    SleepInhibitor::Hold hold = inhibitor.hold(kWhy);
    hold = SleepInhibitor::Hold();
    async_test::spinUntil([&] { return logind.calls().size() == 1; });
    // The answer is on its way back; once it lands the lock is closed at once.
    async_test::spinUntil([&] { return logind.locksHeld() == 0; });
    EXPECT_FALSE(hold.held());
}

TEST(SleepInhibitorTest, WithoutLogindOrWithoutABusNothingIsHeld) {
    const FakeLogind noLogind(false);
    ASSERT_TRUE(noLogind.running());
    const SleepInhibitor unanswered(noLogind.clientConnection());
    const SleepInhibitor::Hold refused = unanswered.hold(kWhy);
    async_test::spinUntil([&] { return !refused.pending(); });
    EXPECT_FALSE(refused.held());

    const SleepInhibitor busless(QDBusConnection(QStringLiteral("never-connected")));
    const SleepInhibitor::Hold nothing = busless.hold(kWhy);
    EXPECT_FALSE(nothing.pending());
    EXPECT_FALSE(nothing.held());
}

}  // namespace
