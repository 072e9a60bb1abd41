/*
 * Installs the simulated HID backend on construction and installs null on destruction.
 */
#include "sim/simulated_bus.h"

#include "device/hid_platform.h"
#include "device/hid_sim.h"

SimulatedBus::SimulatedBus() {
    hid_platform_install(hid_sim_backend());
}

SimulatedBus::~SimulatedBus() {
    hid_platform_install(nullptr);
}
