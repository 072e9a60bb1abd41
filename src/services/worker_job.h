// Awaits a blocking call run on the shared background pool. The awaiting coroutine resumes on
// the main thread, with the call's value or its exception, only once the call has ended: a
// started call is never interrupted or abandoned.
//
// This is the one way off the main thread; nothing awaits QtConcurrent::run through QCoro's
// QFuture support instead. That route would change what climbs: QtConcurrent hands back an
// exception that does not derive from QException as QUnhandledException, where the typed error
// must reach the window unchanged, and QCoro's awaiter copies the future's result, so a
// move-only value cannot come back. Here the jobs pass through a queue whose mutex the thread
// sanitizer sees, and finishWorkerJobs drains them as the process ends.
#pragma once

#include <QCoroTask>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "services/main_thread.h"

namespace worker_job_detail {

void startOnPool(std::function<void()> runnable);

// Written by the worker, read on the main thread after the resumption that
// postToMainThread hands over (which orders the two).
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

template <typename T, typename F>
class Awaiter {
  public:
    explicit Awaiter(F job) : job_(std::move(job)), outcome_(std::make_shared<Outcome<T>>()) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        outcome_->waiter = waiter;
        startOnPool([outcome = outcome_, job = std::move(job_)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    job();
                } else {
                    outcome->value.emplace(job());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            postToMainThread([outcome] { outcome->waiter.resume(); });
        });
    }
    T await_resume() {
        if (outcome_->error) std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<T>) return std::move(*outcome_->value);
    }

  private:
    F job_;
    std::shared_ptr<Outcome<T>> outcome_;
};

}  // namespace worker_job_detail

// Waits for every worker job to end and lets the pool's threads exit. Call it as the process
// ends, before static destruction: libraries that keep per-thread state (OpenSSL's error
// queue) can then still release it for each thread.
void finishWorkerJobs();

// Runs `job` on a worker thread; co_await the result from a coroutine on the main thread.
//
// Name the job before the co_await: GCC 12 destroys a lambda or aggregate temporary that is
// created inside a co_await expression twice, which releases its captures under the job.
template <typename F>
auto runOnWorker(F job) {
    return worker_job_detail::Awaiter<std::invoke_result_t<F&>, F>(std::move(job));
}
