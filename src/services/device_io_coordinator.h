// Admits one device job at a time in the whole process and runs it on a background worker.
// A second caller is refused at once with operationInProgress; nothing queues or waits.
#pragma once

#include <QCoroTask>
#include <atomic>
#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"
#include "services/worker_job.h"

class DeviceIOCoordinator {
  public:
    DeviceIOCoordinator() = default;
    DeviceIOCoordinator(const DeviceIOCoordinator&) = delete;
    DeviceIOCoordinator& operator=(const DeviceIOCoordinator&) = delete;

    static DeviceIOCoordinator& shared();

    // Runs `job(workerStop)` on a worker and gives its value or exception. A stop request on
    // `stop` is passed on as workerStop: a job that has not started yet is skipped
    // (CancellationError), one that runs is not interrupted. Whatever happens to the caller,
    // the coroutine ends only after the job has ended, and the device stays reserved until
    // then. A caller cancelled meanwhile gets CancellationError and the value is dropped.
    template <typename F>
    auto run(F job, std::stop_token stop) -> QCoro::Task<std::invoke_result_t<F&, std::stop_token>>;

    bool isRunning() const noexcept { return running_.load(); }

  private:
    std::atomic<bool> running_{false};
};

template <typename F>
auto DeviceIOCoordinator::run(F job, std::stop_token stop)
    -> QCoro::Task<std::invoke_result_t<F&, std::stop_token>> {
    using T = std::invoke_result_t<F&, std::stop_token>;
    throwIfCancelled(stop);
    bool idle = false;
    if (!running_.compare_exchange_strong(idle, true)) {
        throw FirmwareUpdateWorkflowError::operationInProgress();
    }

    std::stop_source workerStop;
    std::stop_callback forward(stop, [workerStop]() mutable { workerStop.request_stop(); });
    auto onWorker = [job = std::move(job), token = workerStop.get_token()]() mutable -> T {
        throwIfCancelled(token);
        return job(token);
    };

    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await runOnWorker(std::move(onWorker));
        } catch (...) {
            failure = std::current_exception();
        }
        running_.store(false);
        if (failure) std::rethrow_exception(failure);
        throwIfCancelled(stop);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await runOnWorker(std::move(onWorker)));
        } catch (...) {
            failure = std::current_exception();
        }
        running_.store(false);
        if (failure) std::rethrow_exception(failure);
        throwIfCancelled(stop);
        co_return std::move(*value);
    }
}
