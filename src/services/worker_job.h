// Awaits a blocking call run on the shared background pool. The awaiting coroutine resumes on
// the main thread, with the call's value or its exception, only once the call has ended: a
// started call is never interrupted or abandoned.
#pragma once

#include <QCoroTask>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "main_thread.h"

namespace worker_job_detail {

void startOnPool(std::function<void()> runnable);

// Qt's queues synchronise the hand-over between the threads, but outside what the thread
// sanitizer can see; `finished` makes the order explicit.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::atomic<bool> finished{false};
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::atomic<bool> finished{false};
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
            outcome->finished.store(true, std::memory_order_release);
            postToMainThread([outcome] { outcome->waiter.resume(); });
        });
    }
    T await_resume() {
        [[maybe_unused]] const bool finished = outcome_->finished.load(std::memory_order_acquire);
        if (outcome_->error) std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<T>) return std::move(*outcome_->value);
    }

  private:
    F job_;
    std::shared_ptr<Outcome<T>> outcome_;
};

}  // namespace worker_job_detail

// Runs `job` on a worker thread; co_await the result from a coroutine on the main thread.
template <typename F>
auto runOnWorker(F job) {
    return worker_job_detail::Awaiter<std::invoke_result_t<F&>, F>(std::move(job));
}
