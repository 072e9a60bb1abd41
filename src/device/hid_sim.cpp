#include "device/hid_sim.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "device/device_clock.h"

// Locks are taken in this order: the registry lock (devices and their models), the model's
// own lock, then either the node lock (which device has which node) or the delivery lock
// (ports and their queues). Models push replies
// and removals under their own lock, so nothing that holds the delivery lock may call into a
// model, and no handler runs under either lock.

namespace {

// A report's delay is slept in slices so that a cancellation does not wait for a long one.
constexpr uint32_t kDelaySliceMs = 50;
// Delivered report buffers a port keeps for reuse.
constexpr size_t kSpareBuffers = 8;
constexpr const char kIdentityPrefix[] = "sim:";

struct SimEvent {
    enum class Kind { report, error, removal };
    Kind kind;
    std::vector<uint8_t> data;
    uint32_t delay_ms = 0;
    int32_t error = 0;
};

}  // namespace

struct hid_sim_port {
    int device_id = 0;
    std::deque<SimEvent> events;
    hid_input_handlers handlers{};
    size_t buffer_size = 0;
    bool started = false;
    bool cancel_requested = false;
    // Closed without a cancellation first: no handler may run any more.
    bool muted = false;
    bool removed = false;
    bool closed = false;
    bool finished = false;
    // An event was taken from the queue and is not yet handed to its handler.
    bool in_flight = false;
    // Buffers of delivered reports, reused by the next pushes: a reply per data block costs
    // no allocation.
    std::vector<std::vector<uint8_t>> spare;
};

struct hid_platform_handle {
    std::shared_ptr<hid_sim_port> port;
    int device_id;
};

namespace {

struct SimDevice {
    int id;
    const hid_sim_model* model;
    hid_device_properties props;
};

struct Registry {
    std::mutex mutex;
    std::vector<SimDevice> devices;
    int next_id = 1;
};

// Node numbers as the kernel hands them out: a device on the bus has one, the lowest free one
// when it arrived; one that leaves the bus gives its number up, so a device coming back from
// a restart may get a neighbour's old number. Registration ID to node number.
struct Nodes {
    std::mutex mutex;
    std::vector<std::pair<int, int>> taken;
};

struct Delivery {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<hid_sim_port>> ports;
    bool hold_cancellations = false;
};

// Both live for the whole process: detached delivery threads may still wait on them while
// static objects are destroyed at exit. The delivery list owns every port from its open until
// its delivery thread has ended with it (or, never started, until its close): a port is never
// held by a thread's stack alone, so a leak check running meanwhile always finds it.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

Delivery& delivery() {
    static Delivery* d = new Delivery;
    return *d;
}

Nodes& nodes() {
    static Nodes* n = new Nodes;
    return *n;
}

void release_node(int id) {
    Nodes& n = nodes();
    std::lock_guard lock(n.mutex);
    std::erase_if(n.taken, [id](const auto& entry) { return entry.first == id; });
}

int node_of_locked(const Nodes& n, int id) {
    for (const auto& [device, node] : n.taken) {
        if (device == id) return node;
    }
    return 0;
}

int lowest_free_node_locked(const Nodes& n) {
    int node = 1;
    while (std::any_of(n.taken.begin(), n.taken.end(),
                       [node](const auto& entry) { return entry.second == node; })) {
        ++node;
    }
    return node;
}

// Gives up the nodes of devices seen off the bus and numbers those seen on it; returns the
// node numbers in the order of `present` (id, on the bus).
std::vector<int> refresh_nodes(const std::vector<std::pair<int, bool>>& present) {
    Nodes& n = nodes();
    std::lock_guard lock(n.mutex);
    for (const auto& [id, on_bus] : present) {
        if (!on_bus) std::erase_if(n.taken, [id](const auto& entry) { return entry.first == id; });
    }
    std::vector<int> numbers;
    for (const auto& [id, on_bus] : present) {
        int node = node_of_locked(n, id);
        if (on_bus && node == 0) {
            node = lowest_free_node_locked(n);
            n.taken.emplace_back(id, node);
        }
        numbers.push_back(on_bus ? node : 0);
    }
    return numbers;
}

// The devices' presence, in registration order, and their node numbers after it.
std::vector<int> refresh_all_locked(std::vector<std::pair<int, bool>>& present);

SimDevice* find_device_locked(int id) {
    auto& devices = registry().devices;
    auto it = std::find_if(devices.begin(), devices.end(),
                           [id](const SimDevice& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}

bool device_present(const SimDevice& d) {
    return d.model->present(d.model->self);
}

std::vector<int> refresh_all_locked(std::vector<std::pair<int, bool>>& present) {
    present.clear();
    for (const SimDevice& d : registry().devices) {
        present.emplace_back(d.id, d.model->present(d.model->self));
    }
    return refresh_nodes(present);
}

void format_node(int node, char* out, size_t size) {
    if (node > 0) {
        std::snprintf(out, size, "%s%d", kIdentityPrefix, node);
    } else if (size > 0) {
        out[0] = '\0';
    }
}

int parse_identity(const char* identity) {
    const size_t prefix = sizeof(kIdentityPrefix) - 1;
    if (identity == nullptr || std::strncmp(identity, kIdentityPrefix, prefix) != 0) {
        return 0;
    }
    char* end = nullptr;
    const long id = std::strtol(identity + prefix, &end, 10);
    return (end == identity + prefix || *end != '\0' || id <= 0) ? 0 : static_cast<int>(id);
}

// Drops a port from the delivery list once nobody will queue to or deliver from it again.
void retire_if_done_locked(hid_sim_port* port) {
    if (!port->closed || (port->started && !port->finished)) {
        return;
    }
    auto& ports = delivery().ports;
    std::erase_if(ports,
                  [port](const std::shared_ptr<hid_sim_port>& p) { return p.get() == port; });
}

// Queues the event `make` fills in (a report's bytes go into a spare buffer when there is
// one).
template <typename Make>
void push_event(hid_sim_port* port, SimEvent::Kind kind, Make make) {
    if (port == nullptr) {
        return;
    }
    Delivery& d = delivery();
    {
        std::lock_guard lock(d.mutex);
        if (port->closed || port->cancel_requested) {
            return;
        }
        SimEvent event{kind, {}, 0};
        if (kind == SimEvent::Kind::report && !port->spare.empty()) {
            event.data = std::move(port->spare.back());
            port->spare.pop_back();
        }
        make(event);
        if (kind == SimEvent::Kind::removal) {
            port->removed = true;
        }
        port->events.push_back(std::move(event));
    }
    // Outside the lock, so the woken delivery thread does not go straight back to sleep on
    // it (the delivery state lives for the whole process).
    d.changed.notify_all();
}

// Sleeps a report's delay on the device clock; false when a cancellation came meanwhile.
bool sleep_delay(hid_sim_port* port, uint32_t delay_ms) {
    Delivery& d = delivery();
    while (delay_ms > 0) {
        const uint32_t slice = std::min(delay_ms, kDelaySliceMs);
        device_sleep_ms(slice);
        delay_ms -= slice;
        std::lock_guard lock(d.mutex);
        if (port->cancel_requested) {
            return false;
        }
    }
    return true;
}

void deliver(const hid_input_handlers& h, size_t buffer_size, const SimEvent& event) {
    switch (event.kind) {
        case SimEvent::Kind::report:
            if (h.report != nullptr) {
                h.report(h.ctx, event.data.data(), std::min(event.data.size(), buffer_size));
            }
            break;
        case SimEvent::Kind::error:
            if (h.error != nullptr) {
                h.error(h.ctx, event.error);
            }
            break;
        case SimEvent::Kind::removal:
            if (h.removed != nullptr) {
                h.removed(h.ctx);
            }
            break;
    }
}

// The last the delivery thread does with its port: afterwards the port may be gone.
void confirm_cancellation(hid_sim_port* port, std::unique_lock<std::mutex>& lock) {
    Delivery& d = delivery();
    port->events.clear();
    d.changed.wait(lock, [&d] { return !d.hold_cancellations; });
    port->in_flight = true;
    const hid_input_handlers h = port->handlers;
    const bool muted = port->muted;
    lock.unlock();
    if (!muted && h.cancelled != nullptr) {
        h.cancelled(h.ctx);
    }
    lock.lock();
    port->in_flight = false;
    port->finished = true;
    retire_if_done_locked(port);
    d.changed.notify_all();
}

// The port's serial queue: events in push order, then the cancellation, which is last.
// The delivery list keeps the port alive until confirm_cancellation marks it finished.
void delivery_thread(hid_sim_port* port) {
    Delivery& d = delivery();
    std::unique_lock lock(d.mutex);
    for (;;) {
        d.changed.wait(lock, [&] { return !port->events.empty() || port->cancel_requested; });
        if (port->cancel_requested) {
            confirm_cancellation(port, lock);
            return;
        }
        SimEvent event = std::move(port->events.front());
        port->events.pop_front();
        port->in_flight = true;
        lock.unlock();
        const bool due = sleep_delay(port, event.delay_ms);
        lock.lock();
        if (due && !port->cancel_requested) {
            const hid_input_handlers h = port->handlers;
            const size_t size = port->buffer_size;
            lock.unlock();
            deliver(h, size, event);
            lock.lock();
        }
        if (event.kind == SimEvent::Kind::report && port->spare.size() < kSpareBuffers) {
            port->spare.push_back(std::move(event.data));
        }
        port->in_flight = false;
        d.changed.notify_all();
    }
}

void sim_enumerate(void*, bool (*visit)(void* arg, const hid_device_properties* props), void* arg) {
    std::vector<hid_device_properties> present;
    {
        std::lock_guard lock(registry().mutex);
        std::vector<std::pair<int, bool>> seen;
        const std::vector<int> numbers = refresh_all_locked(seen);
        const auto& devices = registry().devices;
        for (size_t i = 0; i < devices.size(); ++i) {
            if (numbers[i] == 0) continue;
            hid_device_properties props = devices[i].props;
            format_node(numbers[i], props.identity, sizeof(props.identity));
            present.push_back(props);
        }
    }
    for (const hid_device_properties& props : present) {
        if (!visit(arg, &props)) {
            return;
        }
    }
}

int32_t sim_open(void*, const char* identity, hid_platform_handle** out) {
    if (out == nullptr) {
        return EINVAL;
    }
    *out = nullptr;
    const int node = parse_identity(identity);
    std::lock_guard lock(registry().mutex);
    std::vector<std::pair<int, bool>> seen;
    const std::vector<int> numbers = refresh_all_locked(seen);
    int id = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (node != 0 && numbers[i] == node) id = seen[i].first;
    }
    const SimDevice* device = find_device_locked(id);
    if (device == nullptr || !device_present(*device)) {
        return ENODEV;
    }
    auto port = std::make_shared<hid_sim_port>();
    port->device_id = id;
    {
        std::lock_guard dlock(delivery().mutex);
        delivery().ports.push_back(port);
    }
    *out = new hid_platform_handle{std::move(port), id};
    return 0;
}

// The labels of the device the handle was opened on, which keeps them across its restarts.
int32_t sim_read_labels(hid_platform_handle* handle, char* uniq, size_t uniq_size, char* phys,
                        size_t phys_size) {
    if (handle == nullptr || uniq == nullptr || phys == nullptr) {
        return EINVAL;
    }
    std::lock_guard lock(registry().mutex);
    const SimDevice* device = find_device_locked(handle->device_id);
    if (device == nullptr) {
        return ENODEV;
    }
    std::snprintf(uniq, uniq_size, "%s", device->props.uniq);
    std::snprintf(phys, phys_size, "%s", device->props.phys);
    return 0;
}

int32_t sim_start_input(hid_platform_handle* handle, size_t report_buffer_size,
                        const hid_input_handlers* handlers) {
    if (handle == nullptr || handlers == nullptr || report_buffer_size == 0) {
        return EINVAL;
    }
    Delivery& d = delivery();
    std::lock_guard lock(d.mutex);
    hid_sim_port* port = handle->port.get();
    if (port->started || port->closed) {
        return EBUSY;
    }
    try {
        std::thread(delivery_thread, port).detach();
    } catch (const std::system_error& e) {
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    port->handlers = *handlers;
    port->buffer_size = report_buffer_size;
    port->started = true;
    d.changed.notify_all();
    return 0;
}

bool port_removed(const hid_sim_port* port) {
    std::lock_guard lock(delivery().mutex);
    return port->removed;
}

int32_t sim_write_report(hid_platform_handle* handle, const uint8_t* report, size_t length) {
    if (handle == nullptr || report == nullptr || length == 0) {
        return EINVAL;
    }
    std::lock_guard lock(registry().mutex);
    const SimDevice* device = find_device_locked(handle->device_id);
    if (device == nullptr || port_removed(handle->port.get()) || !device_present(*device)) {
        return ENODEV;
    }
    return device->model->write(device->model->self, handle->port.get(), report, length);
}

void sim_cancel(hid_platform_handle* handle) {
    if (handle == nullptr) {
        return;
    }
    Delivery& d = delivery();
    std::lock_guard lock(d.mutex);
    handle->port->cancel_requested = true;
    d.changed.notify_all();
}

void notify_model_closed(const hid_platform_handle* handle) {
    std::lock_guard lock(registry().mutex);
    const SimDevice* device = find_device_locked(handle->device_id);
    if (device != nullptr && device->model->closed != nullptr) {
        device->model->closed(device->model->self, handle->port.get());
    }
}

// Never waits for the delivery thread: the port is shared with it, and the thread ends on
// its own once the cancellation was confirmed (possibly held back by a test).
int32_t sim_close(hid_platform_handle* handle) {
    if (handle == nullptr) {
        return EINVAL;
    }
    notify_model_closed(handle);
    {
        Delivery& d = delivery();
        std::lock_guard lock(d.mutex);
        hid_sim_port* port = handle->port.get();
        if (port->started && !port->cancel_requested) {
            port->cancel_requested = true;
            port->muted = true;
        }
        port->closed = true;
        retire_if_done_locked(port);
        d.changed.notify_all();
    }
    delete handle;
    return 0;
}

constexpr hid_platform_backend kSimBackend{
    .name = "simulated",
    .ctx = nullptr,
    .enumerate = sim_enumerate,
    .open = sim_open,
    .start_input = sim_start_input,
    .write_report = sim_write_report,
    .cancel = sim_cancel,
    .close = sim_close,
    .read_labels = sim_read_labels,
    .lock_identity = nullptr,
    .unlock_identity = nullptr,
};

}  // namespace

int hid_sim_register(const hid_sim_model* model, const hid_device_properties* props) {
    if (model == nullptr || props == nullptr) {
        return 0;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    SimDevice device{r.next_id++, model, *props};
    device.props.identity[0] = '\0';
    r.devices.push_back(device);
    std::vector<std::pair<int, bool>> seen;
    refresh_all_locked(seen);
    return device.id;
}

void hid_sim_identity(int id, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    std::lock_guard lock(registry().mutex);
    std::vector<std::pair<int, bool>> seen;
    const std::vector<int> numbers = refresh_all_locked(seen);
    int node = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].first == id) node = numbers[i];
    }
    format_node(node, out, size);
}

void hid_sim_unregister(int id) {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        std::erase_if(r.devices, [id](const SimDevice& d) { return d.id == id; });
    }
    hid_sim_device_removed(id);
}

void hid_sim_port_push(hid_sim_port* port, const uint8_t* report, size_t length,
                       uint32_t delay_ms) {
    if (report == nullptr || length == 0) {
        return;
    }
    push_event(port, SimEvent::Kind::report, [&](SimEvent& event) {
        event.data.assign(report, report + length);
        event.delay_ms = delay_ms;
    });
}

void hid_sim_port_push_error(hid_sim_port* port, int32_t platform_error) {
    push_event(port, SimEvent::Kind::error, [&](SimEvent& event) { event.error = platform_error; });
}

void hid_sim_port_push_removal(hid_sim_port* port) {
    push_event(port, SimEvent::Kind::removal, [](SimEvent&) {});
}

void hid_sim_device_arrived(int id) {
    Nodes& n = nodes();
    std::lock_guard lock(n.mutex);
    if (node_of_locked(n, id) == 0) n.taken.emplace_back(id, lowest_free_node_locked(n));
}

void hid_sim_device_removed(int id) {
    release_node(id);
    Delivery& d = delivery();
    std::lock_guard lock(d.mutex);
    for (const auto& port : d.ports) {
        if (port->device_id != id || port->closed || port->removed) {
            continue;
        }
        port->removed = true;
        if (!port->cancel_requested) {
            port->events.push_back(SimEvent{SimEvent::Kind::removal, {}, 0});
        }
    }
    d.changed.notify_all();
}

bool hid_sim_idle() {
    Delivery& d = delivery();
    std::lock_guard lock(d.mutex);
    for (const auto& port : d.ports) {
        if (!port->started || port->finished) {
            continue;
        }
        if (port->in_flight) {
            return false;
        }
        if (port->cancel_requested ? !d.hold_cancellations : !port->events.empty()) {
            return false;
        }
    }
    return true;
}

void hid_sim_hold_cancellations(bool hold) {
    Delivery& d = delivery();
    std::lock_guard lock(d.mutex);
    d.hold_cancellations = hold;
    d.changed.notify_all();
}

const hid_platform_backend* hid_sim_backend() {
    return &kSimBackend;
}
