// Waiting for a headset in stepped time: the 30-second deadline, the half-second polls and
// a stop during the wait.

#include "services/wait_for_headset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "sim/simulated_bus.h"
#include "sim/virtual_headset.h"
#include "tests/support/async_test_support.h"

namespace {

using namespace std::chrono_literals;
using Sleeps = std::vector<std::chrono::milliseconds>;

class WaitForHeadsetTest : public ::testing::Test {
  protected:
    void plug() { headset_ = std::make_unique<VirtualHeadset>(VirtualHeadsetConfig{}); }
    // Plugs the headset as the sleep that ends at `at` begins.
    void plugWhenTimeReaches(SteppingClock& clock, std::chrono::milliseconds at) {
        clock.setSleepObserver([this, at](auto elapsed, auto duration) {
            if (elapsed + duration == at) plug();
        });
    }
    std::optional<uint16_t> wait(SteppingClock& clock) {
        return async_test::run(waitForHeadset(stop_.get_token(), clock));
    }

    SimulatedBus bus_;
    SteppingClock clock_;
    std::stop_source stop_;
    std::unique_ptr<VirtualHeadset> headset_;
};

TEST_F(WaitForHeadsetTest, AHeadsetAlreadyThereIsFoundWithoutWaiting) {
    plug();
    EXPECT_EQ(wait(clock_), 0x3350);
    EXPECT_TRUE(clock_.sleeps().empty());
}

TEST_F(WaitForHeadsetTest, PollsEveryHalfSecondUntilTheDeadline) {
    struct Case {
        std::chrono::milliseconds pluggedAt;
        std::optional<uint16_t> found;
        size_t sleeps;
    };
    const std::vector<Case> cases = {
        {500ms, 0x3350, 1},
        {29s, 0x3350, 58},
        {29500ms, 0x3350, 59},
        {30s, std::nullopt, 60},  // the deadline passes without another poll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pluggedAt.count());
        SteppingClock clock;
        headset_.reset();
        plugWhenTimeReaches(clock, c.pluggedAt);
        EXPECT_EQ(wait(clock), c.found);
        EXPECT_EQ(clock.sleeps(), Sleeps(c.sleeps, 500ms));
        EXPECT_EQ(clock.elapsed(), c.pluggedAt);
    }
}

// A headset plugged together with the stop shows any poll made after it.
TEST_F(WaitForHeadsetTest, AStopEndsTheWaitWithoutAnotherPoll) {
    clock_.setSleepObserver([this](auto elapsed, auto) {
        if (elapsed == 5s) {
            plug();
            stop_.request_stop();
        }
    });
    EXPECT_EQ(wait(clock_), std::nullopt);
    EXPECT_EQ(clock_.sleeps(), Sleeps(11, 500ms));
    EXPECT_EQ(clock_.elapsed(), 5s);
}

TEST_F(WaitForHeadsetTest, AStopBeforeTheStartPollsNothing) {
    plug();
    stop_.request_stop();
    EXPECT_EQ(wait(clock_), std::nullopt);
    EXPECT_TRUE(clock_.sleeps().empty());
}

}  // namespace
