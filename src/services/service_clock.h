// The clocks of the services layer: monotonic and wall-clock time and a cancellable sleep
// that never blocks the main thread. The services take a ServiceClock so that the
// 30-second, 3-second and twenty-read paths can run in stepped time.
#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

class ServiceClock {
  public:
    virtual ~ServiceClock() = default;

    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Suspends the calling coroutine for `duration`. A stop request, also one made before the
    // call, resumes it at once. True when the whole time passed, false when cut short.
    virtual QCoro::Task<bool> sleep(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

// The system's steady and wall clocks, with sleeps on Qt precise timers.
ServiceClock& systemServiceClock();

// Time that moves only by sleeping: a sleep advances both clocks by its duration, then
// resumes on the next turn of the event loop. For rehearsals and tests.
class SteppingClock final : public ServiceClock {
  public:
    // Called on the main thread as each sleep begins, with the time elapsed so far and the
    // sleep's duration; it may act (plug a headset, request a stop) before time moves.
    using SleepObserver =
        std::function<void(std::chrono::milliseconds elapsed, std::chrono::milliseconds duration)>;

    SteppingClock() = default;

    std::chrono::steady_clock::time_point now() const override;
    std::chrono::system_clock::time_point wallNow() const override;
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, std::stop_token stop) override;

    void setSleepObserver(SleepObserver observer);
    std::chrono::milliseconds elapsed() const;
    // Every sleep's duration in order, also those cut short.
    std::vector<std::chrono::milliseconds> sleeps() const;

  private:
    mutable std::mutex mutex_;
    std::chrono::milliseconds elapsed_{0};
    std::vector<std::chrono::milliseconds> sleeps_;
    SleepObserver observer_;
};
