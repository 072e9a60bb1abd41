#include "simulated_bus.h"

#include "hid_platform.h"
#include "hid_sim.h"

SimulatedBus::SimulatedBus() {
    hid_platform_install(hid_sim_backend());
}

SimulatedBus::~SimulatedBus() {
    hid_platform_install(nullptr);
}
