// A virtual device clock for tests and benchmarks: sleeps return at once and advance the
// time; a timed wait that nothing answers advances the time to its end. Time only jumps
// when the simulated backend has nothing left to deliver, so a reply already on its way
// is never mistaken for a timeout.
#pragma once

#include <cstdint>

class VirtualClock {
  public:
    // Installs itself as the device clock; the destructor restores the system clock.
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    uint32_t nowMs() const;
    void advance(uint32_t ms);
    // Total virtual milliseconds slept through device_sleep_ms.
    uint64_t sleptMs() const;

  private:
    struct State;
    State* state_;
};
