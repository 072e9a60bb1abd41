// Puts the process on the simulated HID backend for its lifetime (tests, --simulate).
#pragma once

class SimulatedBus {
  public:
    SimulatedBus();   // installs the simulated backend
    ~SimulatedBus();  // restores the default backend
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;
};
