// The platform HID layer: one interface, several backends (Linux hidraw, simulated).
// A backend is a table of functions filled with designated initializers; the transport
// (hid_transport.h) is its only caller.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

struct hid_usage_pair {
    uint16_t usage_page;
    uint16_t usage;
};

inline constexpr size_t HID_MAX_USAGE_PAIRS = 16;
inline constexpr size_t HID_IDENTITY_SIZE = 256;
// The kernel keeps a HID device's unique ID and physical path in 64 bytes each.
inline constexpr size_t HID_LABEL_SIZE = 128;

// What enumeration reports about one HID device (one hidraw node, one virtual device).
struct hid_device_properties {
    // Identifies the underlying device: two entries with the same identity are one device.
    // Also what `open` takes.
    char identity[HID_IDENTITY_SIZE];
    // The device's node as users know it ("/dev/hidraw3"), for messages; "" when it has none.
    char node_path[HID_IDENTITY_SIZE];
    // What stays the same across the device's restarts, where it has them (uevent HID_UNIQ:
    // the USB serial number; HID_PHYS: the USB port path, "usb-0000:00:14.0-2/input3"); ""
    // when the device has none.
    char uniq[HID_LABEL_SIZE];
    char phys[HID_LABEL_SIZE];
    int32_t vendor_id;   // -1 when unknown
    int32_t product_id;  // -1 when unknown
    // Usage page and usage of the first top-level collection; 0 when unknown.
    uint32_t primary_usage_page;
    uint32_t primary_usage;
    // Every top-level (application) collection, in descriptor order.
    hid_usage_pair usage_pairs[HID_MAX_USAGE_PAIRS];
    size_t usage_pair_count;
    // Largest input report in bytes, report ID included; <= 0 when unknown.
    int32_t max_input_report_size;
};

struct hid_platform_handle;
struct hid_platform_lock;

// The result of an open refused because another process is using the device.
inline constexpr int32_t HID_PLATFORM_BUSY = EBUSY;

// Input delivery for one open device. All four run on that device's own serial thread,
// never inside a call of the transport, and never at the same time as each other.
struct hid_input_handlers {
    // One input report, report ID in byte 0, cut to the buffer size given to start_input.
    void (*report)(void* ctx, const uint8_t* data, size_t length);
    // The platform failed to read input; `platform_error` is for the log.
    void (*error)(void* ctx, int32_t platform_error);
    // The device left the bus.
    void (*removed)(void* ctx);
    // Input delivery ended after `cancel`; the last call any handler receives.
    void (*cancelled)(void* ctx);
    void* ctx;
};

// Platform result codes: 0 for success, otherwise the platform's own reason (an errno
// value on Linux), printed in log lines and never shown as a device status.
struct hid_platform_backend {
    const char* name;
    void* ctx;
    // Calls `visit` for every HID device present, in a stable order; stops early when
    // `visit` returns false.
    void (*enumerate)(void* ctx, bool (*visit)(void* arg, const hid_device_properties* props),
                      void* arg);
    // HID_PLATFORM_BUSY when another process is using the device.
    int32_t (*open)(void* ctx, const char* identity, hid_platform_handle** out);
    // Starts input delivery on the device's own thread. Reports longer than
    // `report_buffer_size` are cut to it. At most once per handle.
    int32_t (*start_input)(hid_platform_handle* handle, size_t report_buffer_size,
                           const hid_input_handlers* handlers);
    // Writes one output report; byte 0 is the report ID.
    int32_t (*write_report)(hid_platform_handle* handle, const uint8_t* report, size_t length);
    // Asks input delivery to end; returns at once. `cancelled` follows on the device's thread.
    void (*cancel)(hid_platform_handle* handle);
    // Closes the device and releases the handle. When input was started, `cancel` must have
    // been called first; handlers may still run until `cancelled` was delivered.
    int32_t (*close)(hid_platform_handle* handle);
    // Optional. The open device's own unique ID and physical path, asked of the device behind
    // the handle rather than of enumeration (the node may carry another device by now).
    // Non-zero when the platform cannot tell; the enumeration's values then stand.
    int32_t (*read_labels)(hid_platform_handle* handle, char* uniq, size_t uniq_size, char* phys,
                           size_t phys_size);
    // Optional. Takes the lock across processes of one headset identity (hid_transport.h),
    // whatever node it has: HID_PLATFORM_BUSY when another process holds it, 0 with `*out`
    // (nullptr where there are no locks to offer) otherwise. A lock is never taken twice by one
    // process.
    int32_t (*lock_identity)(void* ctx, const char* identity, hid_platform_lock** out);
    void (*unlock_identity)(hid_platform_lock* lock);
};

// The backend the transport uses; the hidraw backend on /sys and /dev unless another
// was installed. Installing nullptr restores the default. Not meant to change while
// devices are open.
const hid_platform_backend* hid_platform_current();
void hid_platform_install(const hid_platform_backend* backend);
