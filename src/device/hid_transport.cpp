#include "device/hid_transport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/device_clock.h"
#include "device/device_console.h"
#include "device/device_products.h"
#include "device/device_status.h"

#ifndef HALVIK_HID_VENDOR_ID
#error "HALVIK_HID_VENDOR_ID must be defined by the build"
#endif

namespace {

constexpr uint16_t kVendorId = HALVIK_HID_VENDOR_ID;

constexpr int kRingSlots = 8;
constexpr size_t kSlotBytes = 1024;
// A reply carries at least report ID, command code and status.
constexpr int64_t kMinReplyLength = 3;
// The version reply's payload ends with the build number at byte 7.
constexpr int64_t kMinVersionReplyLength = 8;
constexpr size_t kReplyStatusOffset = 2;
constexpr size_t kReplyCommandOffset = 1;

struct ring_slot {
    int64_t length;
    uint8_t data[kSlotBytes];
};

std::atomic<int> g_live_devices{0};

// Opens on this thread that found the headset held by another process.
thread_local uint64_t t_busy_refusals = 0;

}  // namespace

struct hid_device {
    const hid_platform_backend* backend = nullptr;
    hid_platform_handle* handle = nullptr;
    // The identity lock this open took (none when the process holds it for its selection).
    hid_platform_lock* lock_held = nullptr;
    uint16_t product_id = 0;
    hid_input_handlers handlers{};

    // Guards the ring, last_reply_length and status. The delivery thread takes it only to
    // store, the caller only to scan and copy; reply_ready is broadcast after every store.
    std::mutex lock;
    std::condition_variable reply_ready;
    ring_slot ring[kRingSlots];
    int32_t ring_head = 0;
    int32_t ring_count = 0;
    int32_t input_active = 0;
    int64_t last_reply_length = 0;
    int32_t status = 0;  // once non-zero it stays so

    // Signalled by the cancellation handler: nothing touches this context from the delivery
    // thread afterwards.
    std::mutex cancel_lock;
    std::condition_variable cancel_cv;
    bool cancel_done = false;

    hid_device() { g_live_devices.fetch_add(1); }
    ~hid_device() { g_live_devices.fetch_sub(1); }
};

namespace {

// --- input delivery (runs on the device's own thread) ---

void on_report(void* ctx, const uint8_t* data, size_t length) {
    auto* dev = static_cast<hid_device*>(ctx);
    if (data == nullptr || length == 0) return;
    {
        std::lock_guard guard(dev->lock);
        // Nothing that comes after a removal or an input error is a reply to us.
        if (dev->status != 0) return;
        if (dev->ring_count == kRingSlots) {  // full: the oldest reply is lost
            dev->ring_head = (dev->ring_head + 1) % kRingSlots;
            dev->ring_count = kRingSlots - 1;
        }
        ring_slot& slot = dev->ring[(dev->ring_head + dev->ring_count) % kRingSlots];
        const size_t kept = std::min(length, kSlotBytes);
        std::memcpy(slot.data, data, kept);
        slot.length = static_cast<int64_t>(kept);
        ++dev->ring_count;
    }
    dev->reply_ready.notify_all();
}

void set_failed(hid_device* dev, int32_t status) {
    {
        std::lock_guard guard(dev->lock);
        if (dev->status == 0) dev->status = status;
    }
    dev->reply_ready.notify_all();
}

void on_input_error(void* ctx, int32_t) {
    set_failed(static_cast<hid_device*>(ctx), DEVICE_ERR_READ);
}

void on_removed(void* ctx) {
    set_failed(static_cast<hid_device*>(ctx), DEVICE_ERR_NOT_FOUND);
}

void on_cancelled(void* ctx) {
    auto* dev = static_cast<hid_device*>(ctx);
    // Notify under the lock: once cancel_done is seen, hid_close may free the context, the
    // condition variable with it.
    std::lock_guard guard(dev->cancel_lock);
    dev->cancel_done = true;
    dev->cancel_cv.notify_all();
}

// --- enumeration ---

bool has_vendor_usage(const hid_device_properties& props) {
    if (props.primary_usage_page == HID_USAGE_PAGE_VENDOR &&
        props.primary_usage == HID_USAGE_VENDOR) {
        return true;
    }
    const size_t count = std::min(props.usage_pair_count, HID_MAX_USAGE_PAIRS);
    return std::any_of(props.usage_pairs, props.usage_pairs + count, [](const hid_usage_pair& p) {
        return p.usage_page == HID_USAGE_PAGE_VENDOR && p.usage == HID_USAGE_VENDOR;
    });
}

bool passes_product_test(int32_t product, uint16_t wanted) {
    const auto low = static_cast<uint16_t>(product & 0xFFFF);
    return wanted != 0 ? product == wanted : !hid_is_excluded_product(low);
}

std::string_view text_of(const char* field, size_t size) {
    return {field, strnlen(field, size)};
}

constexpr std::string_view kSerialPrefix = "serial:";
constexpr std::string_view kPortPrefix = "port:";
constexpr std::string_view kProductPrefix = "product:";

std::string identity_of(const hid_device_properties& props) {
    const std::string_view uniq = text_of(props.uniq, HID_LABEL_SIZE);
    if (!uniq.empty()) return std::string(kSerialPrefix) + std::string(uniq);
    const std::string_view phys = text_of(props.phys, HID_LABEL_SIZE);
    if (!phys.empty()) return std::string(kPortPrefix) + std::string(phys);
    char product[16];
    std::snprintf(product, sizeof product, "0x%04X",
                  static_cast<unsigned>(props.product_id & 0xFFFF));
    return std::string(kProductPrefix) + product;
}

// A product identity names every headset of its product: the headset it stood for is
// known only while it is the one connected.
bool identity_matches(std::string_view identity, const hid_device_properties& props) {
    if (identity.starts_with(kProductPrefix)) {
        hid_device_properties bare{};
        bare.product_id = props.product_id;
        return identity == identity_of(bare);
    }
    return identity == identity_of(props);
}

std::string_view node_of(const hid_device_properties& props) {
    const std::string_view path = text_of(props.node_path, HID_IDENTITY_SIZE);
    return path.empty() ? text_of(props.identity, HID_IDENTITY_SIZE) : path;
}

// The job's chosen headset (hid_select_device).
struct selection {
    std::string identity;
    // The identities connected when the choice was made: a headset carrying any other one
    // arrived since.
    std::vector<std::string> known;
    hid_platform_lock* lock = nullptr;
    const hid_platform_backend* lock_backend = nullptr;
};

std::mutex g_selection_lock;
std::optional<selection> g_selection;

thread_local std::string t_stranger;

struct candidate_search {
    uint16_t wanted;
    std::vector<hid_device_properties> found;  // de-duplicated by node, in order
};

bool visit_candidate(void* arg, const hid_device_properties* props) {
    auto* search = static_cast<candidate_search*>(arg);
    if (props->vendor_id != kVendorId || props->product_id < 0) return true;
    if (!has_vendor_usage(*props) || !passes_product_test(props->product_id, search->wanted)) {
        return true;
    }
    const std::string_view node = text_of(props->identity, HID_IDENTITY_SIZE);
    const bool known = std::any_of(search->found.begin(), search->found.end(), [&](const auto& p) {
        return node == text_of(p.identity, HID_IDENTITY_SIZE);
    });
    if (!known) search->found.push_back(*props);
    return true;
}

std::vector<hid_device_properties> enumerate_headsets(uint16_t product_id) {
    candidate_search search{product_id, {}};
    const hid_platform_backend* backend = hid_platform_current();
    backend->enumerate(backend->ctx, visit_candidate, &search);
    return std::move(search.found);
}

// The headsets a search finds: under a selection only the chosen one, and none while its
// identity is ambiguous (noted as a stranger, as is a headset of an identity not seen at the
// choice).
std::vector<hid_device_properties> find_headsets(uint16_t product_id) {
    std::vector<hid_device_properties> found = enumerate_headsets(product_id);
    std::optional<selection> chosen;
    {
        const std::lock_guard guard(g_selection_lock);
        if (!g_selection) return found;
        chosen = selection{g_selection->identity, g_selection->known};
    }
    std::vector<hid_device_properties> matching;
    for (const hid_device_properties& props : found) {
        if (identity_matches(chosen->identity, props)) {
            matching.push_back(props);
            continue;
        }
        const std::string identity = identity_of(props);
        if (std::find(chosen->known.begin(), chosen->known.end(), identity) ==
            chosen->known.end()) {
            t_stranger = identity + " on " + std::string(node_of(props));
        }
    }
    if (matching.size() > 1) {
        t_stranger = "more than one headset with " + chosen->identity;
        hid_log("[HID] %zu headsets carry %s; none is used\n", matching.size(),
                chosen->identity.c_str());
        matching.clear();
    }
    return matching;
}

// The selection's identity when the process holds its lock, else "".
std::string held_identity() {
    const std::lock_guard guard(g_selection_lock);
    return g_selection && g_selection->lock != nullptr ? g_selection->identity : std::string();
}

void release_selection_lock(selection& chosen) {
    if (chosen.lock != nullptr && chosen.lock_backend->unlock_identity != nullptr) {
        chosen.lock_backend->unlock_identity(chosen.lock);
    }
    chosen.lock = nullptr;
}

// --- waiting for replies ---

// Index (from the oldest) of the first waiting reply, or -1.
int find_reply(const hid_device* dev) {
    for (int i = 0; i < dev->ring_count; ++i) {
        const ring_slot& slot = dev->ring[(dev->ring_head + i) % kRingSlots];
        if (slot.length >= kMinReplyLength && slot.data[0] == HID_REPLY_REPORT_ID) return i;
    }
    return -1;
}

void take_reply(hid_device* dev, int index, uint8_t* reply, size_t size) {
    const ring_slot& slot = dev->ring[(dev->ring_head + index) % kRingSlots];
    const size_t copied = std::min(static_cast<size_t>(slot.length), size);
    std::memset(reply, 0, size);
    std::memcpy(reply, slot.data, copied);
    dev->last_reply_length = static_cast<int64_t>(copied);
    // Newer slots move one place towards the head, keeping their order.
    for (int i = index; i + 1 < dev->ring_count; ++i) {
        ring_slot& to = dev->ring[(dev->ring_head + i) % kRingSlots];
        const ring_slot& from = dev->ring[(dev->ring_head + i + 1) % kRingSlots];
        to.length = from.length;
        std::memcpy(to.data, from.data, static_cast<size_t>(from.length));
    }
    --dev->ring_count;
}

bool waits_forever(uint32_t timeout_ms) {
    return static_cast<int32_t>(timeout_ms) < 0;
}

// Receives replies until one is final (status not busy), within `deadline_ms` of the start.
// `accept` decides whether a final reply ends the wait or is dropped.
//
// Once the deadline has passed, the replies already received are still looked at: a busy
// reply taken just as the wait ran out may have its final reply right behind it in the ring.
// No more than the ring holds, so a device that keeps sending cannot hold the wait open.
template <typename Accept>
int32_t wait_final_reply(hid_device* dev, uint8_t* reply, uint32_t deadline_ms, Accept accept) {
    const uint32_t start = device_now_ms();
    int late_takes = 0;
    for (;;) {
        const uint32_t elapsed = device_elapsed_ms(start);
        uint32_t left = 0;
        if (elapsed < deadline_ms) {
            left = deadline_ms - elapsed;
        } else if (late_takes++ >= kRingSlots) {
            return DEVICE_ERR_READ;
        }
        const int32_t r = hid_receive(dev, reply, HID_REPLY_SIZE, left);
        if (r != DEVICE_OK) return r;
        if (reply[kReplyStatusOffset] != HID_REPLY_BUSY && accept(reply)) return DEVICE_OK;
    }
}

void free_when_cancelled(hid_device* dev) {
    std::unique_lock guard(dev->cancel_lock);
    dev->cancel_cv.wait(guard, [dev] { return dev->cancel_done; });
    guard.unlock();
    delete dev;
}

// Waits up to HID_CANCEL_WAIT_MS for the delivery thread to confirm the cancellation.
bool wait_cancel_done(hid_device* dev) {
    const uint32_t start = device_now_ms();
    std::unique_lock guard(dev->cancel_lock);
    while (!dev->cancel_done) {
        const uint32_t elapsed = device_elapsed_ms(start);
        if (elapsed >= HID_CANCEL_WAIT_MS) return false;
        device_wait_ms(dev->cancel_cv, guard, HID_CANCEL_WAIT_MS - elapsed);
    }
    return true;
}

}  // namespace

uint16_t hid_vendor_id() {
    return kVendorId;
}

bool hid_is_excluded_product(uint16_t product_id) {
    return device_product_has(product_id, DEVICE_PRODUCT_NOT_A_HEADSET);
}

void hid_headset_identity(const hid_device_properties* props, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, "%s", props != nullptr ? identity_of(*props).c_str() : "");
}

bool hid_identity_matches(const char* identity, const hid_device_properties* props) {
    return identity != nullptr && props != nullptr && identity_matches(identity, *props);
}

hid_selection hid_select_device(const char* identity) {
    {
        const std::lock_guard guard(g_selection_lock);
        if (g_selection) release_selection_lock(*g_selection);
        g_selection.reset();
    }
    if (identity == nullptr) return HID_SELECTED;
    selection chosen{identity, {}};
    size_t carriers = 0;
    for (const hid_device_properties& props : enumerate_headsets(0)) {
        chosen.known.push_back(identity_of(props));
        if (identity_matches(identity, props)) ++carriers;
    }
    if (carriers == 0) return HID_SELECT_NONE;
    if (carriers > 1) return HID_SELECT_AMBIGUOUS;
    const hid_platform_backend* backend = hid_platform_current();
    if (backend->lock_identity != nullptr) {
        if (backend->lock_identity(backend->ctx, identity, &chosen.lock) != 0) {
            return HID_SELECT_BUSY;
        }
        chosen.lock_backend = backend;
    }
    const std::lock_guard guard(g_selection_lock);
    g_selection = std::move(chosen);
    return HID_SELECTED;
}

bool hid_selection_active() {
    const std::lock_guard guard(g_selection_lock);
    return g_selection.has_value();
}

void hid_clear_stranger() {
    t_stranger.clear();
}

bool hid_stranger(char* out, size_t size) {
    if (out != nullptr && size > 0) std::snprintf(out, size, "%s", t_stranger.c_str());
    return !t_stranger.empty();
}

size_t hid_list_devices(uint16_t product_id, hid_device_properties* out, size_t max) {
    const std::vector<hid_device_properties> found = find_headsets(product_id);
    if (out != nullptr) std::copy_n(found.begin(), std::min(max, found.size()), out);
    return found.size();
}

bool hid_find_device(uint16_t product_id, hid_device_properties* out) {
    hid_device_properties first;
    if (hid_list_devices(product_id, &first, 1) == 0) return false;
    if (out) *out = first;
    return true;
}

uint16_t hid_first_product_id() {
    hid_device_properties props;
    if (!hid_find_device(0, &props)) return 0;
    return static_cast<uint16_t>(props.product_id);
}

bool hid_find_inaccessible(uint16_t product_id, char* node, size_t size) {
    if (node == nullptr || size == 0) return false;
    const hid_platform_backend* backend = hid_platform_current();
    for (const hid_device_properties& props : find_headsets(product_id)) {
        hid_platform_handle* handle = nullptr;
        const int32_t opened = backend->open(backend->ctx, props.identity, &handle);
        if (opened == 0 && handle != nullptr) {
            backend->close(handle);
            continue;
        }
        if (opened != EACCES && opened != EPERM) continue;
        std::snprintf(node, size, "%s",
                      props.node_path[0] != '\0' ? props.node_path : props.identity);
        return true;
    }
    return false;
}

namespace {

// The node may have been handed to another headset between enumeration and open: the
// device behind the handle must still carry the identity enumeration saw, when the platform
// can tell.
bool still_same_headset(const hid_platform_backend* backend, hid_platform_handle* handle,
                        const hid_device_properties& props) {
    if (backend->read_labels == nullptr) return true;
    hid_device_properties opened = props;
    if (backend->read_labels(handle, opened.uniq, sizeof opened.uniq, opened.phys,
                             sizeof opened.phys) != 0) {
        return true;
    }
    return identity_of(opened) == identity_of(props);
}

// The lock of the headset's identity for this open, unless the process holds it for its
// selection. False when another process holds it.
bool lock_for_open(const hid_platform_backend* backend, const hid_device_properties& props,
                   hid_platform_lock** lock) {
    *lock = nullptr;
    if (backend->lock_identity == nullptr) return true;
    const std::string identity = identity_of(props);
    if (identity == held_identity()) return true;
    return backend->lock_identity(backend->ctx, identity.c_str(), lock) == 0;
}

}  // namespace

hid_device* hid_open(uint16_t product_id) {
    hid_device_properties props;
    if (!hid_find_device(product_id, &props)) return nullptr;
    const hid_platform_backend* backend = hid_platform_current();
    hid_platform_handle* handle = nullptr;
    int32_t opened = backend->open(backend->ctx, props.identity, &handle);
    hid_platform_lock* lock = nullptr;
    if (opened == 0 && handle != nullptr) {
        if (!still_same_headset(backend, handle, props)) {
            hid_log("[HID] Open PID 0x%04X: %s now carries another headset\n", product_id,
                    props.identity);
            backend->close(handle);
            return nullptr;
        }
        if (!lock_for_open(backend, props, &lock)) {
            backend->close(handle);
            opened = HID_PLATFORM_BUSY;
        }
    }
    if (opened == HID_PLATFORM_BUSY) {
        ++t_busy_refusals;
        hid_log("[HID] Open PID 0x%04X refused: another updater is using the headset\n",
                product_id);
        return nullptr;
    }
    if (opened != 0 || handle == nullptr) {
        hid_log("[HID] Open PID 0x%04X failed: 0x%08X\n", product_id,
                static_cast<unsigned>(opened));
        return nullptr;
    }
    auto* dev = new (std::nothrow) hid_device;
    if (dev == nullptr) {
        backend->close(handle);
        if (lock != nullptr) backend->unlock_identity(lock);
        return nullptr;
    }
    dev->backend = backend;
    dev->handle = handle;
    dev->lock_held = lock;
    dev->product_id = product_id;
    // Without a largest input report size there is no input to deliver; the device still
    // opens and accepts requests, and every wait fails.
    if (props.max_input_report_size <= 0) return dev;

    dev->handlers = {on_report, on_input_error, on_removed, on_cancelled, dev};
    const size_t buffer_size =
        std::min(static_cast<size_t>(props.max_input_report_size), kSlotBytes);
    if (backend->start_input(handle, buffer_size, &dev->handlers) != 0) {
        hid_log("[HID] Input setup PID 0x%04X failed: %d\n", product_id, DEVICE_ERR_UNSPECIFIED);
        backend->close(handle);
        if (lock != nullptr) backend->unlock_identity(lock);
        delete dev;
        return nullptr;
    }
    dev->input_active = 1;
    return dev;
}

bool hid_close(hid_device* device) {
    if (device == nullptr) return false;
    const hid_platform_backend* backend = device->backend;
    if (device->input_active) backend->cancel(device->handle);
    bool ok = true;
    const int32_t closed = backend->close(device->handle);
    device->handle = nullptr;
    if (device->lock_held != nullptr) backend->unlock_identity(device->lock_held);
    device->lock_held = nullptr;
    if (closed != 0) {
        hid_log("[HID] Close PID 0x%04X failed: 0x%08X\n", device->product_id,
                static_cast<unsigned>(closed));
        ok = false;
    }
    if (device->input_active && !wait_cancel_done(device)) {
        hid_log("[HID] Cancel PID 0x%04X pending; deferring callback cleanup\n",
                device->product_id);
        std::thread(free_when_cancelled, device).detach();
        return ok;
    }
    delete device;
    return ok;
}

int32_t hid_send(hid_device* device, const uint8_t* request) {
    if (device == nullptr || request == nullptr || device->handle == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    // Whatever is still waiting answers an earlier request (a late duplicate, a stale burst);
    // left in the ring it would be taken as the reply to this one.
    hid_flush(device);
    if (device->backend->write_report(device->handle, request, HID_REQUEST_SIZE) != 0) {
        return DEVICE_ERR_WRITE;
    }
    return DEVICE_OK;
}

int32_t hid_receive(hid_device* device, uint8_t* reply, size_t size, uint32_t timeout_ms) {
    if (device == nullptr || !device->input_active) return DEVICE_ERR_READ;
    if (reply == nullptr || size == 0) return DEVICE_ERR_INVALID_PARAM;
    const uint32_t start = device_now_ms();
    std::unique_lock guard(device->lock);
    for (;;) {
        // Replies that arrived before a removal or an input error are still taken: a headset
        // acknowledges its apply command and leaves the bus right after to restart, and a host
        // thread that was not scheduled in between must not lose that acknowledgement.
        const int index = find_reply(device);
        if (index >= 0) {
            take_reply(device, index, reply, size);
            return DEVICE_OK;
        }
        if (device->status != 0) return device->status;
        if (waits_forever(timeout_ms)) {
            device->reply_ready.wait(guard);
            continue;
        }
        const int64_t remaining =
            static_cast<int64_t>(timeout_ms) - static_cast<int64_t>(device_elapsed_ms(start));
        if (timeout_ms == 0 || remaining <= 0) return DEVICE_ERR_READ;
        // No early return on a timed-out wait: a reply that landed as the wait ran out (its
        // notification lost in the race) is still taken by the next turn.
        device_wait_ms(device->reply_ready, guard, static_cast<uint32_t>(remaining));
    }
}

int32_t hid_wait_ack(hid_device* device) {
    uint8_t scratch[HID_REPLY_SIZE];
    const int32_t r = wait_final_reply(device, scratch, HID_REPLY_DEADLINE_MS,
                                       [](const uint8_t*) { return true; });
    if (r != DEVICE_OK) return r;
    return scratch[kReplyStatusOffset] == HID_REPLY_DONE ? DEVICE_OK : DEVICE_ERR_UNSPECIFIED;
}

int32_t hid_exchange(hid_device* device, const uint8_t* request, uint8_t* reply) {
    if (device == nullptr || request == nullptr || reply == nullptr)
        return DEVICE_ERR_INVALID_PARAM;
    const bool version = request[kReplyCommandOffset] == HID_CMD_VERSION;
    const int32_t sent = hid_send(device, request);
    if (sent != DEVICE_OK) return sent;

    if (version) {
        // Only the version command's own reply ends the wait; replies to other commands
        // arriving meanwhile are dropped.
        const int32_t r = wait_final_reply(
            device, reply, HID_VERSION_WAIT_MS,
            [](const uint8_t* rep) { return rep[kReplyCommandOffset] == HID_CMD_VERSION; });
        if (r != DEVICE_OK) return r;
        if (reply[kReplyStatusOffset] != HID_REPLY_DONE) return DEVICE_ERR_UNSPECIFIED;
        if (hid_last_reply_length(device) < kMinVersionReplyLength) return DEVICE_ERR_READ;
        return DEVICE_OK;
    }
    const int32_t r =
        wait_final_reply(device, reply, HID_REPLY_DEADLINE_MS, [](const uint8_t*) { return true; });
    if (r != DEVICE_OK) return r;
    return reply[kReplyStatusOffset] == HID_REPLY_DONE ? DEVICE_OK : DEVICE_ERR_UNSUPPORTED;
}

void hid_flush(hid_device* device) {
    if (device == nullptr || !device->input_active) return;
    std::lock_guard guard(device->lock);
    device->ring_head = 0;
    device->ring_count = 0;
}

int64_t hid_last_reply_length(hid_device* device) {
    if (device == nullptr) return 0;
    std::lock_guard guard(device->lock);
    return device->last_reply_length;
}

uint64_t hid_busy_refusals() {
    return t_busy_refusals;
}

int hid_live_device_count() {
    return g_live_devices.load();
}
