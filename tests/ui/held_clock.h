// Stepped time that a test can hold, so that the screen shown during a pause stays up for the
// test to look at, or an installation stays in its verification: a sleep that begins while the
// clock is held waits in real time, polling, until the hold ends or the sleep is stopped; then
// it steps as SteppingClock's sleeps do.
#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <stop_token>
#include <utility>

#include "services/service_clock.h"

class HeldClock final : public ServiceClock {
  public:
    // Holds while `hold()` answers true; no predicate, no hold.
    void setHold(std::function<bool()> hold) { hold_ = std::move(hold); }
    void close() {
        setHold([] { return true; });
    }
    void open() { setHold({}); }

    // Sleeps waiting at the moment; sleeps begun so far, held ones included.
    int held() const { return held_; }
    int begun() const { return begun_; }

    std::chrono::steady_clock::time_point now() const override { return stepping_.now(); }
    std::chrono::system_clock::time_point wallNow() const override { return stepping_.wallNow(); }
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, std::stop_token stop) override {
        ++begun_;
        ++held_;
        constexpr std::chrono::milliseconds kPoll{1};
        while (hold_ && hold_() && !stop.stop_requested()) {
            co_await systemServiceClock().sleep(kPoll, stop);
        }
        --held_;
        co_return co_await stepping_.sleep(duration, stop);
    }

  private:
    SteppingClock stepping_;
    std::function<bool()> hold_;
    int held_ = 0;
    int begun_ = 0;
};
