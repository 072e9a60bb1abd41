// Drives coroutine tasks from a test: runs the main thread's event loop until the task ends,
// under a watchdog, and gives its value or rethrows its exception.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include "tests/support/qt_printers.h"

namespace async_test {

inline constexpr std::chrono::seconds kWatchdog{30};

template <typename T>
struct Completion {
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
QCoro::Task<> complete(QCoro::Task<T> task, Completion<T>& into) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            into.value.emplace(co_await task);
        }
    } catch (...) {
        into.error = std::current_exception();
    }
    into.done = true;
}

// Spins the event loop until `done()` or the watchdog. A task still running at the
// watchdog would later touch this frame, so the process ends there.
inline void spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = kWatchdog) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) {
            std::fprintf(stderr, "watchdog: the event loop did not finish the task in time\n");
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

// Runs `task` to its end; returns its value or rethrows what it threw.
template <typename T>
T run(QCoro::Task<T> task) {
    Completion<T> completion;
    auto wrapper = complete(std::move(task), completion);
    spinUntil([&] { return completion.done; });
    if (completion.error) std::rethrow_exception(completion.error);
    if constexpr (!std::is_void_v<T>) return std::move(*completion.value);
}

// Spins the event loop until `done()`; false after `limit` of real time, so that the test
// fails rather than the process.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A task started now and collected later, for overlapping operations.
template <typename T>
class Pending {
  public:
    explicit Pending(QCoro::Task<T> task) : wrapper_(complete(std::move(task), completion_)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        spinUntil([this] { return completion_.done; });
    }

    bool done() const { return completion_.done; }
    T get() {
        spinUntil([this] { return completion_.done; });
        if (completion_.error) std::rethrow_exception(completion_.error);
        if constexpr (!std::is_void_v<T>) return std::move(*completion_.value);
    }

  private:
    Completion<T> completion_;
    QCoro::Task<> wrapper_;
};

// Counts turns of the event loop while it lives: proof that the main thread stayed free.
class Heartbeat {
  public:
    Heartbeat() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++beats_; });
        timer_.start();
    }
    int beats() const { return beats_; }

  private:
    QTimer timer_;
    int beats_ = 0;
};

// The error a task failed with, as type E; fails the test when it threw something else or
// nothing.
template <typename E, typename T>
std::optional<E> failure(QCoro::Task<T> task) {
    try {
        run(std::move(task));
        ADD_FAILURE() << "the task succeeded";
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the task failed with another error: " << other.what();
    }
    return std::nullopt;
}

}  // namespace async_test
