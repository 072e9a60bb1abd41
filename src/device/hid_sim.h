// Simulated backend of the platform HID layer: virtual devices registered in-process.
// A model (the virtual headset in sim/) answers output reports by pushing input reports
// into a port; each open handle has a delivery thread of its own, so replies never arrive
// inside the write that caused them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/hid_platform.h"

struct hid_sim_port;

struct hid_sim_model {
    void* self;
    // Whether the device is on the bus now.
    bool (*present)(void* self);
    // One output report written by the host, on the writer's thread. Returns 0 or a platform
    // result code (the write is then refused). Replies go through hid_sim_port_push.
    int32_t (*write)(void* self, hid_sim_port* port, const uint8_t* report, size_t length);
    // Optional: an open handle of this device was closed (the port is gone afterwards).
    void (*closed)(void* self, hid_sim_port* port);
};

// Registers a device with the given properties. Its node ("sim:N", what enumeration reports
// as its identity and what opens it) is numbered as the kernel numbers hidraw nodes: the
// lowest number free when the device arrives on the bus, given up when it leaves (unplugged,
// restarting), so a device back from a restart may carry a neighbour's old number. Returns
// the registration ID (> 0). The model must outlive its registration.
int hid_sim_register(const hid_sim_model* model, const hid_device_properties* props);
void hid_sim_unregister(int id);
// The node registration `id` is on now; "" while it is off the bus.
void hid_sim_identity(int id, char* out, size_t size);

// Queues an input report for delivery after `delay_ms` (device clock) on the port's thread.
// Reports are delivered in the order they were pushed.
void hid_sim_port_push(hid_sim_port* port, const uint8_t* report, size_t length, uint32_t delay_ms);
// Queues a platform input error, or the device's removal, behind the queued reports.
void hid_sim_port_push_error(hid_sim_port* port, int32_t platform_error);
void hid_sim_port_push_removal(hid_sim_port* port);
// Queues the removal on every open port of registration `id`, behind the reports already
// queued there, and gives up its node: the model calls it when the device leaves the bus
// (unplugged, or restarting right after its last reply). Those ports refuse writes from then on,
// even once it is back.
void hid_sim_device_removed(int id);
// The device is on the bus again (plugged in): it takes the lowest free node now. A return
// from a restart is noticed by whoever looks next instead.
void hid_sim_device_arrived(int id);

// True when no port has an input report or event waiting for delivery (held cancellations
// do not count). The virtual clock only lets time jump while this holds.
bool hid_sim_idle();

// Test knob: while held, delivery threads do not confirm cancellations; releasing lets the
// held ones through.
void hid_sim_hold_cancellations(bool hold);

// The simulated backend; install it with hid_platform_install.
const hid_platform_backend* hid_sim_backend();
