// HID transport of the headsets: finding the headset, opening it, framed request/reply
// exchanges, closing. Every device operation opens, exchanges and closes; nothing stays open.
//
// Request report: 1023 bytes, [0] report ID 0x01, [1] command code, parameters from [2],
// zeros elsewhere. Reply report: [0] report ID 0x02, [1] command code, [2] status
// (0 done, 1 busy: another reply follows, other: failed), payload from [3].
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/hid_platform.h"

inline constexpr size_t HID_REQUEST_SIZE = 1023;
inline constexpr size_t HID_REPLY_SIZE = 67;
inline constexpr uint8_t HID_REQUEST_REPORT_ID = 0x01;
inline constexpr uint8_t HID_REPLY_REPORT_ID = 0x02;
inline constexpr uint8_t HID_REPLY_DONE = 0;
inline constexpr uint8_t HID_REPLY_BUSY = 1;
inline constexpr uint8_t HID_CMD_VERSION = 0x01;

inline constexpr uint16_t HID_USAGE_PAGE_VENDOR = 0xFF00;
inline constexpr uint16_t HID_USAGE_VENDOR = 1;

// hid_receive timeouts: 0 returns at once, HID_WAIT_FOREVER (negative as a signed value)
// waits without limit.
inline constexpr uint32_t HID_WAIT_FOREVER = 0xFFFFFFFFu;
// The version command's reply must arrive within this time, busy replies or not.
inline constexpr uint32_t HID_VERSION_WAIT_MS = 3000;
// Deadline for the final reply of any other command and for a data-block acknowledgement.
inline constexpr uint32_t HID_REPLY_DEADLINE_MS = 30000;
// How long hid_close waits for input delivery to confirm its cancellation.
inline constexpr uint32_t HID_CANCEL_WAIT_MS = 3000;

struct hid_device;

// The headsets' USB vendor ID (build-time constant).
uint16_t hid_vendor_id();
// Products a search for any headset (product ID 0) passes over.
bool hid_is_excluded_product(uint16_t product_id);

// Finds a headset: product ID 0 means any headset not excluded. Fills `out` and returns
// true when found.
bool hid_find_device(uint16_t product_id, hid_device_properties* out);
// Product ID of the first headset a search for any headset finds; 0 when none.
uint16_t hid_first_product_id();
// Every matching headset, each device once, in enumeration order: fills up to `max` entries
// of `out` and returns how many matched in all.
size_t hid_list_devices(uint16_t product_id, hid_device_properties* out, size_t max);

// A headset's identity: what stays the same across its restarts, whatever node the kernel
// gives it, in this order: its serial number ("serial:ABC123", HID_UNIQ), its USB port path
// ("port:usb-0000:00:14.0-2/input3", HID_PHYS), else its product ID alone ("product:0x3350"),
// which tells it apart only while no other headset of that product is connected.
inline constexpr size_t HID_HEADSET_IDENTITY_SIZE = HID_LABEL_SIZE + 16;
void hid_headset_identity(const hid_device_properties* props, char* out, size_t size);
// Whether `props` is the headset `identity` names.
bool hid_identity_matches(const char* identity, const hid_device_properties* props);

enum hid_selection {
    HID_SELECTED = 0,
    HID_SELECT_NONE,       // no connected headset carries the identity
    HID_SELECT_AMBIGUOUS,  // more than one connected headset carries it
    HID_SELECT_BUSY,       // another process holds the lock of that headset
};

// For a job that chose its headset: from now on every search finds only the headset with
// this identity, whatever node it is on (the legacy family's mode change and every restart
// re-enumerate it, and the kernel hands out the lowest free node number). A node carrying
// another identity is never used, even one with the chosen node's old name. While more than
// one connected headset carries the identity, searches find none. The lock of the identity
// across processes is held from here until the selection is lifted (nullptr) or the process
// ends, so that no other updater takes the headset between the job's opens or during its
// restart; the opens of this process then need no lock of their own. Set before device work
// starts, not while it runs.
hid_selection hid_select_device(const char* identity);
// Whether a selection is in force.
bool hid_selection_active();

// Under a selection, a search of this thread that met a headset of the wanted product whose
// identity was not connected when the selection was made (a headset that came back as
// something else, another one plugged in meanwhile), or met the identity twice, keeps its
// description ("serial:XYZ on /dev/hidraw0") until cleared. Empty when none.
void hid_clear_stranger();
bool hid_stranger(char* out, size_t size);

// Opens the headset with this product ID and sets up input delivery; nullptr when it is not
// found or cannot be opened.
hid_device* hid_open(uint16_t product_id);
// How many hid_open calls of this thread found the headset in use by another process. A
// device call that failed while this grew was refused for that reason.
uint64_t hid_busy_refusals();
// Why hid_open found a headset and could not open it: the first headset matching
// `product_id` whose node refuses this user (EACCES or EPERM on opening it). Writes the node's
// path (the identity when the backend has no path) to `node` and returns true; false when
// every matching headset can be opened or none is present.
bool hid_find_inaccessible(uint16_t product_id, char* node, size_t size);
// Closes and frees. False for nullptr or when the platform refused the close; the context
// is freed in every case, later when input delivery confirms its end late.
bool hid_close(hid_device* device);

// Drops the replies still waiting, then writes one request (HID_REQUEST_SIZE bytes) without
// waiting.
int32_t hid_send(hid_device* device, const uint8_t* request);
// Takes the oldest waiting reply into `reply` (zero-filled, cut to `size`). Once the headset
// was removed (-1) or input failed (-6) that status is returned, after the replies that
// arrived before it have been taken; nothing arriving later is kept.
int32_t hid_receive(hid_device* device, uint8_t* reply, size_t size, uint32_t timeout_ms);
// Waits for the final acknowledgement of a hid_send (data blocks): 0 when done, -3 on a
// failure status, -6 after HID_REPLY_DEADLINE_MS.
int32_t hid_wait_ack(hid_device* device);
// Sends `request` (hid_send) and waits for its final reply into `reply` (HID_REPLY_SIZE
// bytes). Any command code answers, except for the version command, which only its own reply
// answers.
int32_t hid_exchange(hid_device* device, const uint8_t* request, uint8_t* reply);
// Discards every waiting reply.
void hid_flush(hid_device* device);
// Bytes copied out by the most recent successful hid_receive.
int64_t hid_last_reply_length(hid_device* device);

// Contexts opened and not yet freed (a late cancellation keeps one alive past hid_close).
// For diagnostics and tests.
int hid_live_device_count();
