// The runtime under every service: the clocks' sleeps and jobs on worker threads, awaited from
// coroutines on the main thread.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <ostream>
#include <stop_token>
#include <thread>
#include <vector>

#include "services/firmware_update_workflow_error.h"
#include "services/main_thread.h"
#include "services/service_clock.h"
#include "services/worker_job.h"
#include "tests/support/async_test_support.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// ---- SteppingClock ----

TEST(SteppingClock, SleepsMoveBothClocksByTheirDurationOnALaterTurn) {
    // The sleeps this clock gives wait on no real time: the expectations below have each sleep
    // advance now(), wallNow() and elapsed() by its duration and record it in sleeps().
    SteppingClock clock;
    const auto start = clock.now();
    const auto wallStart = clock.wallNow();

    async_test::Pending<bool> first(clock.sleep(30s, {}));
    // The sleeper resumes from the event loop, so a polling loop cannot starve it.
    EXPECT_FALSE(first.done());
    // get() turns the loop until the sleep resolves; true is the result of a sleep that ran to its
    // end, false one ended by a stop.
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(async_test::run(clock.sleep(3s, {})));

    // 30s + 3s = 33s on every measure.
    EXPECT_EQ(clock.now() - start, 33s);
    EXPECT_EQ(clock.wallNow() - wallStart, 33s);
    EXPECT_EQ(clock.elapsed(), 33s);
    EXPECT_EQ(clock.sleeps(), (std::vector<milliseconds>{30s, 3s}));
}

// The two moments a stop can arrive; in both the sleep must return false and leave time unmoved.
struct SteppingStopCase {
    const char* name;
    bool stopBefore;    // requested before the sleep is called
    bool stopObserved;  // requested by the observer as the sleep begins
};
void PrintTo(const SteppingStopCase& param, std::ostream* os) {
    *os << param.name;
}

class SteppingClockStop : public testing::TestWithParam<SteppingStopCase> {};

TEST_P(SteppingClockStop, EndsTheSleepWithoutMovingTime) {
    SteppingClock clock;
    // A finished 2s sleep first, so elapsed() starts at a nonzero value the stopped sleep must not
    // change.
    ASSERT_TRUE(async_test::run(clock.sleep(2s, {})));

    std::stop_source stop;
    std::vector<std::pair<milliseconds, milliseconds>> observed;
    // The observer runs once as the sleep begins, with time elapsed so far and the requested
    // duration; it still runs when the stop was requested beforehand.
    clock.setSleepObserver([&](milliseconds elapsed, milliseconds duration) {
        observed.emplace_back(elapsed, duration);
        if (GetParam().stopObserved) stop.request_stop();
    });
    if (GetParam().stopBefore) stop.request_stop();

    EXPECT_FALSE(async_test::run(clock.sleep(30s, stop.get_token())));
    EXPECT_EQ(clock.elapsed(), 2s);
    // The stopped sleep is still listed at its requested 30s, though elapsed stays at 2s.
    EXPECT_EQ(clock.sleeps(), (std::vector<milliseconds>{2s, 30s}));
    EXPECT_EQ(observed, (std::vector<std::pair<milliseconds, milliseconds>>{{2s, 30s}}));
}

INSTANTIATE_TEST_SUITE_P(, SteppingClockStop,
                         testing::Values(SteppingStopCase{"Before", true, false},
                                         SteppingStopCase{"AsItBegins", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The system clock ----

TEST(SystemServiceClock, ShortSleepLastsItsWholeDuration) {
    const auto start = std::chrono::steady_clock::now();
    // Real time can overshoot, so only the lower bound is checked.
    EXPECT_TRUE(async_test::run(systemServiceClock().sleep(20ms, {})));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

TEST(SystemServiceClock, StopRequestedBeforehandEndsTheSleepAtOnce) {
    std::stop_source stop;
    stop.request_stop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(async_test::run(systemServiceClock().sleep(10s, stop.get_token())));
    // 5s is half the requested 10s, enough to tell an immediate return from a full sleep without
    // relying on timing precision.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(SystemServiceClock, StopFromAnotherThreadResumesTheSleepEarly) {
    std::stop_source stop;
    const auto start = std::chrono::steady_clock::now();
    // The stop comes from another thread after 20ms; jthread joins it when the test ends.
    std::jthread canceller([&stop] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_FALSE(async_test::run(systemServiceClock().sleep(10s, stop.get_token())));
    const auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, 20ms);
    EXPECT_LT(slept, 5s);
}

// ---- runOnWorker ----

struct WorkerReport {
    std::thread::id thread;
    bool onMain;
};

TEST(RunOnWorker, RunsOffTheMainThreadAndGivesItsValue) {
    auto report = []() -> QCoro::Task<WorkerReport> {
        co_return co_await runOnWorker([] {
            return WorkerReport{std::this_thread::get_id(), onMainThread()};
        });
    };
    // Precondition: the test body runs on the main thread, so a different id from the job proves
    // it moved.
    ASSERT_TRUE(onMainThread());
    const WorkerReport seen = async_test::run(report());
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_FALSE(seen.onMain);

    // Move-only values travel through too.
    auto boxed = []() -> QCoro::Task<std::unique_ptr<int>> {
        // A unique_ptr cannot be copied, so the value must be moved out of the worker to arrive
        // here.
        co_return co_await runOnWorker([] { return std::make_unique<int>(42); });
    };
    const auto box = async_test::run(boxed());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*box, 42);
}

TEST(RunOnWorker, RethrowsTheJobsErrorUnchanged) {
    // One error value must come back equal through both the valued and the void form of
    // runOnWorker.
    const auto error = FirmwareUpdateWorkflowError::deviceOperationFailed(-17, "Timeout");
    auto valued = [&]() -> QCoro::Task<int> {
        co_return co_await runOnWorker([&]() -> int { throw error; });
    };
    auto voided = [&]() -> QCoro::Task<> { co_await runOnWorker([&] { throw error; }); };

    // failure<> runs the task and catches an error of that type, empty if none was thrown.
    const auto fromValued = async_test::failure<FirmwareUpdateWorkflowError>(valued());
    ASSERT_TRUE(fromValued);
    EXPECT_EQ(*fromValued, error);
    EXPECT_EQ(fromValued->description(), error.description());
    const auto fromVoid = async_test::failure<FirmwareUpdateWorkflowError>(voided());
    ASSERT_TRUE(fromVoid);
    EXPECT_EQ(*fromVoid, error);
}

TEST(RunOnWorker, MainLoopKeepsTurningWhileAJobBlocks) {
    // The job blocks on this latch until the test counts it down.
    std::latch release(1);
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    auto job = [&]() -> QCoro::Task<> {
        co_await runOnWorker([&] {
            started = true;
            release.wait();
            finished = true;
        });
    };

    async_test::Heartbeat heartbeat;
    async_test::Pending<void> pending(job());
    async_test::spinUntil([&] { return started.load(); });
    const int beatsAtStart = heartbeat.beats();
    // Twenty more beats while the worker is stuck prove the main loop kept turning; the job must
    // still be pending then.
    async_test::spinUntil([&] { return heartbeat.beats() >= beatsAtStart + 20; });
    EXPECT_FALSE(pending.done());
    EXPECT_FALSE(finished);

    // Releasing the latch lets the job finish; get() then turns the loop until the awaiting
    // coroutine completes.
    release.count_down();
    pending.get();
    EXPECT_TRUE(finished);
}

}  // namespace
