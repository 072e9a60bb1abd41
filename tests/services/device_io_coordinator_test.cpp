// One device job at a time: admission, cancellation and the hand-back of values and errors.
// Jobs wait on gates, so which call is admitted never depends on timing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <latch>
#include <memory>
#include <ostream>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

#include "services/cancellation.h"
#include "services/device_io_coordinator.h"
#include "services/firmware_update_workflow_error.h"
#include "services/main_thread.h"
#include "services/worker_job.h"
#include "tests/support/async_test_support.h"
#include "tests/support/qt_printers.h"

namespace {

// The value every value-returning job here hands back, so a test can tell that the job's own
// result came back through the coordinator unchanged.
constexpr int kJobValue = 7;

// A job that reports its start and then blocks its worker until released.
struct Gate {
    // Starts at 1, so the single count_down in open() releases the job; the test, not thread
    // scheduling, decides when the worker may finish.
    std::latch release{1};
    // Written on the worker and read on the test thread, hence atomics; started tells awaitStart
    // that the worker is inside the job and the coordinator is busy.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    // Read only after the release, so it records whether a stop was requested while the job was
    // blocked, not at its start.
    std::atomic<bool> sawStop{false};
    std::atomic<bool> ranOnMain{false};

    template <typename T>
    auto job() {
        // The stop_token lambda is the job shape run() takes; for T = void the if constexpr drops
        // the return, so one body serves both typed tests. started is set before the wait so
        // awaitStart cannot hang, and sawStop and finished come after it.
        return [this](std::stop_token token) -> T {
            ranOnMain = onMainThread();
            started = true;
            release.wait();
            sawStop = token.stop_requested();
            finished = true;
            if constexpr (!std::is_void_v<T>) return kJobValue;
        };
    }
    // Callers wait here before probing the coordinator, so the job is known to be running on its
    // worker.
    void awaitStart() const {
        async_test::spinUntil([this] { return started.load(); });
    }
    void open() { release.count_down(); }
};

// Takes the task by value, drives it to its failure and checks both the error kind and the
// user-facing text the refusal carries.
void expectOperationInProgress(QCoro::Task<int> task) {
    const auto error = async_test::failure<FirmwareUpdateWorkflowError>(std::move(task));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is<FirmwareUpdateWorkflowError::OperationInProgress>());
    EXPECT_EQ(error->description(),
              QString("The previous operation is still finishing. Please try again."));
}

// A job that records that it ran; for calls that must be refused before starting anything.
auto recordingJob(std::atomic<bool>& ran) {
    // Captures the flag by reference, so the flag must outlive the job; a flag still false after
    // the call proves the coordinator refused without invoking the job.
    return [&ran](std::stop_token) {
        ran = true;
        return kJobValue;
    };
}

// Empty fixture typed on the job's result, so each gated test runs once with an int job and once
// with a void job.
template <typename T>
class GatedRun : public testing::Test {};
using JobResults = testing::Types<int, void>;
TYPED_TEST_SUITE(GatedRun, JobResults);

TYPED_TEST(GatedRun, SecondCallIsRefusedAtOnceWhileTheFirstJobRunsOnAWorker) {
    DeviceIOCoordinator coordinator;
    Gate gate;
    async_test::Heartbeat heartbeat;
    // Pending holds the running task so the test can check done() and collect its result later;
    // the {} token never has a stop requested.
    async_test::Pending<TypeParam> first(coordinator.run(gate.template job<TypeParam>(), {}));
    gate.awaitStart();
    EXPECT_TRUE(coordinator.isRunning());

    std::atomic<bool> secondRan{false};
    // The first job is still blocked on the gate, so this second call must fail with
    // OperationInProgress and must never call its own job.
    expectOperationInProgress(coordinator.run(recordingJob(secondRan), {}));
    EXPECT_FALSE(secondRan);

    // The main loop stays free while the worker is blocked.
    const int beats = heartbeat.beats();
    // Twenty more beats show that the main loop keeps processing events while the first job blocks
    // its worker.
    async_test::spinUntil([&] { return heartbeat.beats() >= beats + 20; });
    EXPECT_FALSE(first.done());
    EXPECT_TRUE(coordinator.isRunning());

    gate.open();
    if constexpr (std::is_void_v<TypeParam>) {
        first.get();
    } else {
        EXPECT_EQ(first.get(), kJobValue);
    }
    EXPECT_TRUE(gate.finished);
    EXPECT_FALSE(gate.ranOnMain);
    EXPECT_FALSE(gate.sawStop);
    EXPECT_FALSE(coordinator.isRunning());

    // Once the first job has finished, a new call is admitted and its job runs, so the coordinator
    // released the device.
    std::atomic<bool> thirdRan{false};
    EXPECT_EQ(async_test::run(coordinator.run(recordingJob(thirdRan), {})), kJobValue);
    EXPECT_TRUE(thirdRan);
}

TYPED_TEST(GatedRun, CallerCancelledMidJobGetsCancellationOnlyAfterTheJobEnded) {
    DeviceIOCoordinator coordinator;
    Gate gate;
    std::stop_source stop;
    async_test::Pending<TypeParam> first(
        coordinator.run(gate.template job<TypeParam>(), stop.get_token()));
    gate.awaitStart();

    // The stop is requested while the worker is still blocked; the job only observes it through
    // sawStop after the gate opens.
    stop.request_stop();
    async_test::Heartbeat heartbeat;
    async_test::spinUntil([&] { return heartbeat.beats() >= 20; });
    EXPECT_FALSE(first.done());
    EXPECT_TRUE(coordinator.isRunning());
    // The device is still busy with the cancelled caller's job.
    std::atomic<bool> lateRan{false};
    // A stop request alone does not free the coordinator; it stays busy until the cancelled job
    // returns.
    expectOperationInProgress(coordinator.run(recordingJob(lateRan), {}));
    EXPECT_FALSE(lateRan);

    gate.open();
    // The job ended normally, but because its caller was cancelled, the caller gets
    // CancellationError and not the job's result.
    EXPECT_THROW(first.get(), CancellationError);
    EXPECT_TRUE(gate.finished);
    EXPECT_TRUE(gate.sawStop);
    EXPECT_FALSE(coordinator.isRunning());
    EXPECT_EQ(async_test::run(coordinator.run(recordingJob(lateRan), {})), kJobValue);
}

TEST(DeviceIOCoordinator, CancelledCallerIsRefusedWithoutStartingAWorker) {
    DeviceIOCoordinator coordinator;
    std::stop_source stop;
    stop.request_stop();
    std::atomic<bool> ran{false};
    auto task = coordinator.run(recordingJob(ran), stop.get_token());
    // isRunning is already false before the task is awaited, so a caller whose stop was already
    // requested never marks the coordinator busy.
    EXPECT_FALSE(coordinator.isRunning());
    EXPECT_TRUE(async_test::failure<CancellationError>(std::move(task)));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(coordinator.isRunning());
}

// Every worker of the pool is held, so the job is queued and the caller is cancelled before
// any worker picks it up.
TEST(DeviceIOCoordinator, JobCancelledBeforeItsWorkerStartsIsSkipped) {
    // Starts one holding job for each thread the global pool may run, so the coordinator's job has
    // to wait in the queue.
    const int workers = QThreadPool::globalInstance()->maxThreadCount();
    std::latch release(1);
    std::atomic<int> held{0};
    // Each holder occupies one worker until the shared latch is released.
    auto hold = [&]() -> QCoro::Task<> {
        co_await runOnWorker([&] {
            ++held;
            release.wait();
        });
    };
    std::vector<std::unique_ptr<async_test::Pending<void>>> holders;
    for (int i = 0; i < workers; ++i) {
        holders.push_back(std::make_unique<async_test::Pending<void>>(hold()));
    }
    async_test::spinUntil([&] { return held.load() == workers; });

    DeviceIOCoordinator coordinator;
    std::stop_source stop;
    std::atomic<bool> ran{false};
    // The job is queued behind the holders, the stop is requested, and only then are the workers
    // freed; by the time a worker reaches the job, its token is already stopped.
    async_test::Pending<int> pending(coordinator.run(recordingJob(ran), stop.get_token()));
    stop.request_stop();
    release.count_down();

    EXPECT_THROW(pending.get(), CancellationError);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(coordinator.isRunning());
    // Every holder is collected, so none is still using the stack latch when the test returns.
    for (auto& holder : holders)
        holder->get();
}

struct FailureCase {
    const char* name;
    // Selects whether the caller's stop is requested while the failing job is blocked.
    bool cancelCallerMidJob;
};
// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const FailureCase& param, std::ostream* os) {
    *os << param.name;
}

class FailedJob : public testing::TestWithParam<FailureCase> {};

// A job's own error wins over the caller's cancellation, and the device is free afterwards.
TEST_P(FailedJob, RethrowsTheJobsErrorAndFreesTheDevice) {
    const auto error = FirmwareUpdateWorkflowError::deviceOperationFailed(-5, "Busy");
    DeviceIOCoordinator coordinator;
    Gate gate;
    std::stop_source stop;
    // Wraps the gate's void job, so it blocks like the others, and then throws the prepared error
    // in place of returning a value.
    auto failing = [&, inner = gate.job<void>()](std::stop_token token) -> int {
        inner(token);
        throw error;
    };
    async_test::Pending<int> pending(coordinator.run(failing, stop.get_token()));
    gate.awaitStart();
    if (GetParam().cancelCallerMidJob) stop.request_stop();
    gate.open();

    // In both cases get() must rethrow the job's own error; a cancellation requested mid-job does
    // not replace it.
    try {
        pending.get();
        ADD_FAILURE() << "the run succeeded";
    } catch (const FirmwareUpdateWorkflowError& thrown) {
        EXPECT_EQ(thrown, error);
    }
    EXPECT_FALSE(coordinator.isRunning());
    std::atomic<bool> nextRan{false};
    EXPECT_EQ(async_test::run(coordinator.run(recordingJob(nextRan), {})), kJobValue);
}

// The name generator gives each case its own name in test output.
INSTANTIATE_TEST_SUITE_P(, FailedJob,
                         testing::Values(FailureCase{"CallerStillWaiting", false},
                                         FailureCase{"CallerCancelledMidJob", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
