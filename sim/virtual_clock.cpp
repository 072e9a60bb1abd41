#include "sim/virtual_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "device/device_clock.h"
#include "device/hid_sim.h"

namespace {

// A timed wait checks in real time slices whether the simulated devices still have
// something to deliver; only when they have not may virtual time jump to the wait's end.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// How long the destructor lets deliveries already under way finish on this clock.
constexpr int kSettleSlices = 100;

struct ClockState {
    std::atomic<uint32_t> now{0};
    std::atomic<uint64_t> slept{0};
    device_clock_ops ops{};
};

uint32_t virtual_now(void* ctx) {
    return static_cast<ClockState*>(ctx)->now.load();
}

void virtual_sleep(void* ctx, uint32_t ms) {
    auto* state = static_cast<ClockState*>(ctx);
    state->now.fetch_add(ms);
    state->slept.fetch_add(ms);
    std::this_thread::yield();
}

// Moves the time to `start` + `ms` unless it got there already (a delivery slept meanwhile).
void advance_to_end(ClockState* state, uint32_t start, uint32_t ms) {
    uint32_t now = state->now.load();
    while (now - start < ms && !state->now.compare_exchange_weak(now, start + ms)) {
    }
}

bool virtual_wait(void* ctx, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                  uint32_t ms) {
    auto* state = static_cast<ClockState*>(ctx);
    const uint32_t start = state->now.load();
    for (;;) {
        if (cv.wait_for(lock, kWaitSlice) == std::cv_status::no_timeout) {
            // A reply that took longer than the wait (a slow headset) still counts as a
            // timeout, as it would have on a real clock.
            return state->now.load() - start < ms;
        }
        if (state->now.load() - start >= ms) {
            return false;
        }
        if (hid_sim_idle()) {
            advance_to_end(state, start, ms);
            return false;
        }
    }
}

}  // namespace

struct VirtualClock::State : ClockState {};

VirtualClock::VirtualClock() : state_(new State) {
    state_->ops = device_clock_ops{virtual_now, virtual_sleep, virtual_wait,
                                   static_cast<ClockState*>(state_)};
    device_clock_install(&state_->ops);
}

VirtualClock::~VirtualClock() {
    // Delivery threads sleep on the installed clock: let the ones under way finish before
    // the state they call into goes away.
    for (int i = 0; i < kSettleSlices && !hid_sim_idle(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    device_clock_install(nullptr);
    delete state_;
}

uint32_t VirtualClock::nowMs() const {
    return state_->now.load();
}

void VirtualClock::advance(uint32_t ms) {
    state_->now.fetch_add(ms);
}

uint64_t VirtualClock::sleptMs() const {
    return state_->slept.load();
}
