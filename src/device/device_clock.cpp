/*
 * Routes every time read, sleep and timed wait through one process-wide table of function pointers
 * held in an atomic, by default the std::chrono steady clock. Each call loads the table afresh and
 * passes its ctx back, so a newly installed clock takes effect on the next call.
 */
#include "device/device_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

uint32_t steady_now_ms(void*) {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The value is truncated to 32 bits and wraps about every 49.7 days. device_elapsed_ms stays
    // correct across a wrap because it subtracts unsigned values.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void steady_sleep_ms(void*, uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool steady_wait_ms(void*, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    uint32_t ms) {
    return cv.wait_for(lock, std::chrono::milliseconds(ms)) == std::cv_status::no_timeout;
}

constexpr device_clock_ops kSteadyClock{steady_now_ms, steady_sleep_ms, steady_wait_ms, nullptr};

std::atomic<const device_clock_ops*> g_clock{&kSteadyClock};

}  // namespace

void device_clock_install(const device_clock_ops* ops) {
    // This release store pairs with the acquire loads below, so the installer's writes to the ops
    // are visible to callers that see the new pointer.
    g_clock.store(ops ? ops : &kSteadyClock, std::memory_order_release);
}

uint32_t device_now_ms() {
    const device_clock_ops* c = g_clock.load(std::memory_order_acquire);
    return c->now_ms(c->ctx);
}

void device_sleep_ms(uint32_t ms) {
    const device_clock_ops* c = g_clock.load(std::memory_order_acquire);
    c->sleep_ms(c->ctx, ms);
}

bool device_wait_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms) {
    const device_clock_ops* c = g_clock.load(std::memory_order_acquire);
    return c->wait_ms(c->ctx, cv, lock, ms);
}
