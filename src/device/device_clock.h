// The device link's monotonic clock, sleeps and timed waits. Everything in the device
// link that measures or waits for time goes through here, so tests can run the long
// waits (3 s version wait, 30 s reply deadline, 5 s + 115 × 1 s reconnection) in
// virtual time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct device_clock_ops {
    // Monotonic milliseconds; wraps in 32 bits, so compare times by unsigned difference.
    uint32_t (*now_ms)(void* ctx);
    void (*sleep_ms)(void* ctx, uint32_t ms);
    // Waits on `cv` (with `lock` held by the caller) for at most `ms` of this clock's time.
    // Returns false when the time ran out, true when woken (the caller re-checks its condition).
    bool (*wait_ms)(void* ctx, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    uint32_t ms);
    void* ctx;
};

// Installs a clock for the whole process; nullptr restores the system's steady clock.
// The ops must outlive their installation. Not meant to change while device calls run.
void device_clock_install(const device_clock_ops* ops);

uint32_t device_now_ms();
void device_sleep_ms(uint32_t ms);
bool device_wait_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms);

// Milliseconds from `start` to now, on the 32-bit wrapping clock.
inline uint32_t device_elapsed_ms(uint32_t start) {
    return device_now_ms() - start;
}
