/*
 * Supplies the real service clock and a stepped one for rehearsals and tests. SystemServiceClock
 * reads the steady and system clocks and sleeps through TimerSleep, which resumes its coroutine on
 * the main thread either when a Qt timer fires or when a stop is requested, whichever comes first.
 * SteppingClock keeps one elapsed duration under a mutex that serves as both its clocks. Each
 * sleep records its duration, advances that time, and resumes on a later event-loop turn through
 * NextTurn.
 */
#include "services/service_clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>

#include "services/main_thread.h"

namespace {

// Resumes its coroutine once, on the main thread: when the timer fires or when a stop is
// requested, whichever comes first. The shared state outlives both triggers, so the later
// one finds `resumed` set and does nothing.
class TimerSleep {
  public:
    TimerSleep(std::chrono::milliseconds duration, std::stop_token stop)
        : duration_(duration), stop_(std::move(stop)), state_(std::make_shared<State>()) {}

    bool await_ready() const noexcept {
        // Returning true skips suspension. A stop requested before the call, or a zero or negative
        // duration, returns at once, and await_resume then gives false or true respectively.
        return stop_.stop_requested() || duration_ <= std::chrono::milliseconds::zero();
    }
    void await_suspend(std::coroutine_handle<> waiter) {
        state_->waiter = waiter;
        // QCoreApplication's instance as the timer context makes the lambda run on the main
        // thread. The lambda holds a copy of the shared state, not the awaiter.
        QTimer::singleShot(duration_, Qt::PreciseTimer, QCoreApplication::instance(),
                           [state = state_] { resumeOnce(*state); });
        // If a stop was already requested, the callback runs right here. It only posts, so the
        // coroutine never resumes inside await_suspend.
        onStop_ = std::make_unique<std::stop_callback<StopForwarder>>(stop_, StopForwarder{state_});
    }
    bool await_resume() const noexcept { return !stop_.stop_requested(); }

  private:
    struct State {
        std::coroutine_handle<> waiter;
        bool resumed = false;  // main thread only
    };
    static void resumeOnce(State& state) {
        // Whichever of the timer and the stop comes second lands here and returns, so the
        // coroutine resumes exactly once.
        if (state.resumed) return;
        state.resumed = true;
        state.waiter.resume();
    }
    // May run on any thread, so it only posts.
    struct StopForwarder {
        std::shared_ptr<State> state;
        void operator()() const {
            postToMainThread([state = state] { resumeOnce(*state); });
        }
    };

    std::chrono::milliseconds duration_;
    std::stop_token stop_;
    std::shared_ptr<State> state_;
    std::unique_ptr<std::stop_callback<StopForwarder>> onStop_;
};

class SystemServiceClock final : public ServiceClock {
  public:
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, std::stop_token stop) override {
        co_return co_await TimerSleep(duration, std::move(stop));
    }
};

// Resumes on the next turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        postToMainThread([waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace

ServiceClock& systemServiceClock() {
    static SystemServiceClock clock;
    return clock;
}

std::chrono::steady_clock::time_point SteppingClock::now() const {
    const std::lock_guard lock(mutex_);
    // Both clocks count from their epoch: after sleeps of 30 s and 3 s, now() is epoch plus 33 s.
    return std::chrono::steady_clock::time_point(elapsed_);
}

std::chrono::system_clock::time_point SteppingClock::wallNow() const {
    const std::lock_guard lock(mutex_);
    return std::chrono::system_clock::time_point(elapsed_);
}

QCoro::Task<bool> SteppingClock::sleep(std::chrono::milliseconds duration, std::stop_token stop) {
    SleepObserver observer;
    std::chrono::milliseconds elapsed;
    {
        const std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
        observer = observer_;
        elapsed = elapsed_;
    }
    // The observer is called outside the lock, so it may call elapsed() or setSleepObserver()
    // without deadlock. It sees the time from before this sleep.
    if (observer) observer(elapsed, duration);
    // A stop the observer requested cuts this sleep short before time moves, though its duration
    // is already in sleeps_.
    if (stop.stop_requested()) co_return false;
    {
        const std::lock_guard lock(mutex_);
        elapsed_ += duration;
    }
    // Each sleep yields to the event loop, so a loop of sleeps cannot starve other events.
    co_await NextTurn{};
    co_return !stop.stop_requested();
}

void SteppingClock::setSleepObserver(SleepObserver observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::chrono::milliseconds SteppingClock::elapsed() const {
    const std::lock_guard lock(mutex_);
    return elapsed_;
}

std::vector<std::chrono::milliseconds> SteppingClock::sleeps() const {
    const std::lock_guard lock(mutex_);
    return sleeps_;
}
