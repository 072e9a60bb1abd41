#include "sim/uhid_headset.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string_view>
#include <thread>

#include "device/hid_sim.h"
#include "device/hid_transport.h"
#include "sim/virtual_headset.h"

namespace {

// How often the bridge looks whether the headset is back on the bus, or whether the kernel
// has made the node of a new device.
constexpr int kPollMs = 20;
// How long closing the bridge's handle on the headset waits for input delivery to end.
constexpr auto kCancelWait = std::chrono::seconds(3);

constexpr uint8_t kRequestReportId = 0x01;
constexpr uint8_t kReplyReportId = 0x02;
constexpr uint8_t kNoiseReportId = 0x05;
// Payload bytes after the report ID: requests and replies are 1023 bytes in all, the noise
// report as long as a plain reply (67).
constexpr uint16_t kReportPayload = 1022;
constexpr uint8_t kNoisePayload = 66;
// USB bus (BUS_USB), as a real headset is seen.
constexpr uint16_t kBusUsb = 0x03;
constexpr uint16_t kVendorPage = 0xFF00;
constexpr uint8_t kDataUsage = 0x01;

// A boot keyboard: modifiers, a reserved byte and six key codes in; five LEDs out.
constexpr uint8_t kKeyboardDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// A report goes to the kernel at the length its descriptor declares, report ID included, as
// a real headset sends it: the kernel drops shorter ones ("Event data for report 2 was too
// short"). 0 for a report the headset's descriptor does not declare.
size_t declared_length(uint8_t report_id) {
    switch (report_id) {
        case kReplyReportId:
            return 1 + kReportPayload;
        case kNoiseReportId:
            return 1 + kNoisePayload;
        default:
            return 0;
    }
}

uint8_t low(uint16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}
uint8_t high(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}

// One report of `count` bytes after its report ID, of vendor-defined bytes.
void add_report(std::vector<uint8_t>& d, uint8_t id, uint16_t count, uint8_t main_item) {
    const std::vector<uint8_t> item = {
        0x85,      id,                       // Report ID
        0x96,      low(count), high(count),  // Report Count
        0x09,      kDataUsage,               // Usage
        main_item, 0x02,                     // Input or Output (Data, Var, Abs)
    };
    d.insert(d.end(), item.begin(), item.end());
}

void copy_text(uint8_t* out, size_t size, const std::string& text) {
    std::snprintf(reinterpret_cast<char*>(out), size, "%s", text.c_str());
}

bool write_event(int fd, const uhid_event& ev) {
    ssize_t n = 0;
    do {
        n = ::write(fd, &ev, sizeof(ev));
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof(ev));
}

bool has_name(const std::string& uevent_path, const std::string& name) {
    std::ifstream in(uevent_path);
    const std::string wanted = "HID_NAME=" + name;
    for (std::string line; std::getline(in, line);) {
        if (line == wanted) {
            return true;
        }
    }
    return false;
}

// The hidraw node whose HID device carries `name`, as "/dev/hidrawN"; "" when none yet.
std::string find_node(const std::string& sysfs_root, const std::string& name) {
    const std::string dir = sysfs_root + "/class/hidraw";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return {};
    }
    std::string node;
    while (const dirent* entry = ::readdir(d)) {
        if (std::string_view(entry->d_name).starts_with("hidraw") &&
            has_name(dir + "/" + entry->d_name + "/device/uevent", name)) {
            node = "/dev/" + std::string(entry->d_name);
            break;
        }
    }
    ::closedir(d);
    return node;
}

}  // namespace

std::vector<uint8_t> uhidReportDescriptor(const VirtualHeadsetConfig& config) {
    if (config.keyboard) {
        return {std::begin(kKeyboardDescriptor), std::end(kKeyboardDescriptor)};
    }
    std::vector<uint8_t> d = {
        0x06,
        low(config.usagePage),
        high(config.usagePage),  // Usage Page
        0x0A,
        low(config.usage),
        high(config.usage),  // Usage
        0xA1,
        0x01,  // Collection (Application)
        0x06,
        low(kVendorPage),
        high(kVendorPage),  // Usage Page: the data's own
        0x15,
        0x00,  // Logical Minimum 0
        0x26,
        0xFF,
        0x00,  // Logical Maximum 255
        0x75,
        0x08,  // Report Size 8
    };
    add_report(d, kRequestReportId, kReportPayload, 0x91);
    add_report(d, kReplyReportId, kReportPayload, 0x81);
    add_report(d, kNoiseReportId, kNoisePayload, 0x81);
    d.push_back(0xC0);  // End Collection
    return d;
}

std::string uhidAccessProblem(const std::string& uhidPath, int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return uhidPath +
                   " does not exist: the uhid kernel module is not loaded. Load it with "
                   "\"sudo modprobe uhid\" and try again.";
        case EACCES:
        case EPERM:
            return "No permission to open " + uhidPath +
                   ": creating HID devices is reserved to root. Run this program with sudo, or "
                   "give your user read and write access to " +
                   uhidPath + ".";
        default:
            return "Cannot open " + uhidPath + ": " + std::strerror(error);
    }
}

struct UhidHeadset::Bridge {
    Bridge(VirtualHeadset& h, UhidSetup s)
        : headset(h),
          setup(std::move(s)),
          name(("Virtual headset " + h.config().modelName + " " + setup.tag)
                   .substr(0, sizeof(uhid_create2_req::name) - 1)) {}

    VirtualHeadset& headset;
    const UhidSetup setup;
    const std::string name;
    const hid_platform_backend* backend = hid_sim_backend();
    int uhid_fd = -1;
    int wake_fd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    // Set by the headset's delivery thread when it left the bus.
    std::atomic<bool> left{false};

    std::mutex mutex;
    std::condition_variable cancel_cv;
    bool cancelled = false;

    // Owned by the bridge's thread (and by create() before it starts).
    hid_platform_handle* handle = nullptr;
    hid_input_handlers handlers{};
    bool created = false;
    std::string node;

    ~Bridge() {
        if (wake_fd >= 0) ::close(wake_fd);
        if (uhid_fd >= 0) ::close(uhid_fd);
    }

    void wake() {
        const uint64_t one = 1;
        while (::write(wake_fd, &one, sizeof(one)) < 0 && errno == EINTR) {
        }
    }

    static void onReport(void* ctx, const uint8_t* data, size_t length) {
        auto* b = static_cast<Bridge*>(ctx);
        if (length == 0) return;
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        const size_t copied = std::min<size_t>(length, UHID_DATA_MAX);
        const size_t declared = b->headset.config().keyboard ? 0 : declared_length(data[0]);
        ev.u.input2.size = static_cast<uint16_t>(std::max(copied, declared));
        std::memcpy(ev.u.input2.data, data, copied);
        write_event(b->uhid_fd, ev);
    }
    static void onGone(void* ctx) {
        auto* b = static_cast<Bridge*>(ctx);
        b->left = true;
        b->wake();
    }
    static void onError(void* ctx, int32_t) { onGone(ctx); }
    static void onCancelled(void* ctx) {
        auto* b = static_cast<Bridge*>(ctx);
        std::lock_guard lock(b->mutex);
        b->cancelled = true;
        b->cancel_cv.notify_all();
    }

    // Opens the headset and creates the kernel device; false while the headset is off the
    // bus. `error` gets the reason when the kernel refuses the device.
    bool plugIn(std::string* error) {
        if (backend->open(backend->ctx, headset.identity().c_str(), &handle) != 0) {
            handle = nullptr;
            return false;
        }
        cancelled = false;
        left = false;
        handlers = {onReport, onError, onGone, onCancelled, this};
        if (backend->start_input(handle, UHID_DATA_MAX, &handlers) != 0) {
            backend->close(handle);
            handle = nullptr;
            return false;
        }
        if (!writeCreate()) {
            const int reason = errno;
            if (error != nullptr)
                *error = "Cannot create the HID device: " + std::string(std::strerror(reason));
            unplugHeadset();
            return false;
        }
        created = true;
        return true;
    }

    bool writeCreate() {
        const VirtualHeadsetConfig& config = headset.config();
        const std::vector<uint8_t> descriptor = uhidReportDescriptor(config);
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        auto& c = ev.u.create2;
        copy_text(c.name, sizeof(c.name), name);
        copy_text(c.phys, sizeof(c.phys), headset.port());
        copy_text(c.uniq, sizeof(c.uniq), headset.serial());
        c.rd_size = static_cast<uint16_t>(descriptor.size());
        c.bus = kBusUsb;
        c.vendor = config.vendorId != 0 ? config.vendorId : hid_vendor_id();
        c.product = config.productId;
        std::memcpy(c.rd_data, descriptor.data(), descriptor.size());
        return write_event(uhid_fd, ev);
    }

    void unplugHeadset() {
        if (handle == nullptr) return;
        backend->cancel(handle);
        {
            std::unique_lock lock(mutex);
            cancel_cv.wait_for(lock, kCancelWait, [this] { return cancelled; });
        }
        backend->close(handle);
        handle = nullptr;
    }

    void unplug() {
        unplugHeadset();
        if (!created) return;
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        write_event(uhid_fd, ev);
        created = false;
        if (!node.empty()) {
            node.clear();
            if (setup.onNode) setup.onNode(node);
        }
    }

    void answer(const uhid_event& in) {
        uhid_event ev{};
        if (in.type == UHID_GET_REPORT) {
            ev.type = UHID_GET_REPORT_REPLY;
            ev.u.get_report_reply.id = in.u.get_report.id;
            ev.u.get_report_reply.err = EIO;
        } else {
            ev.type = UHID_SET_REPORT_REPLY;
            ev.u.set_report_reply.id = in.u.set_report.id;
            ev.u.set_report_reply.err = EIO;
        }
        write_event(uhid_fd, ev);
    }

    void readEvent() {
        uhid_event ev{};
        const ssize_t n = ::read(uhid_fd, &ev, sizeof(ev));
        if (n <= 0) return;
        switch (ev.type) {
            case UHID_OUTPUT:
                if (handle != nullptr) {
                    const size_t size = std::min<size_t>(ev.u.output.size, UHID_DATA_MAX);
                    backend->write_report(handle, ev.u.output.data, size);
                }
                break;
            // The headset has no feature reports; a host asking for one gets an error at
            // once instead of the kernel's timeout.
            case UHID_GET_REPORT:
            case UHID_SET_REPORT:
                answer(ev);
                break;
            default:
                break;
        }
    }

    void run() {
        pollfd fds[] = {{wake_fd, POLLIN, 0}, {uhid_fd, POLLIN, 0}};
        while (!stopping) {
            const bool looking = !created || node.empty();
            if (::poll(fds, std::size(fds), looking ? kPollMs : -1) < 0 && errno != EINTR) break;
            if ((fds[0].revents & POLLIN) != 0) {
                // Only clears the wake-up; a failed read leaves it set and costs one more turn.
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t drained = ::read(wake_fd, &count, sizeof(count));
            }
            if (stopping) break;
            if (left) unplug();
            if ((fds[1].revents & POLLIN) != 0) readEvent();
            if (!created && !plugIn(nullptr)) continue;
            if (node.empty()) {
                node = find_node(setup.sysfsRoot, name);
                if (!node.empty() && setup.onNode) setup.onNode(node);
            }
        }
        unplug();
    }
};

std::variant<std::unique_ptr<UhidHeadset>, std::string> UhidHeadset::create(VirtualHeadset& headset,
                                                                            UhidSetup setup) {
    auto bridge = std::make_unique<Bridge>(headset, std::move(setup));
    bridge->uhid_fd = bridge->setup.uhidFd >= 0
                          ? bridge->setup.uhidFd
                          : ::open(bridge->setup.uhidPath.c_str(), O_RDWR | O_CLOEXEC);
    if (bridge->uhid_fd < 0) {
        return uhidAccessProblem(bridge->setup.uhidPath, errno);
    }
    bridge->wake_fd = ::eventfd(0, EFD_CLOEXEC);
    if (bridge->wake_fd < 0) {
        return std::string("Cannot create an event descriptor: ") + std::strerror(errno);
    }
    std::string error;
    if (!bridge->plugIn(&error)) {
        return error.empty()
                   ? "The virtual headset " + bridge->headset.serial() + " is not on the bus"
                   : error;
    }
    Bridge* b = bridge.get();
    bridge->thread = std::thread([b] { b->run(); });
    return std::unique_ptr<UhidHeadset>(new UhidHeadset(std::move(bridge)));
}

UhidHeadset::UhidHeadset(std::unique_ptr<Bridge> bridge) : bridge_(std::move(bridge)) {}

UhidHeadset::~UhidHeadset() {
    bridge_->stopping = true;
    bridge_->wake();
    bridge_->thread.join();
}
