#include "device/hid_hidraw.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "device/device_clock.h"
#include "device/hid_hidraw_io.h"
#include "device/hid_hidraw_lock.h"
#include "device/hid_report_descriptor.h"

namespace {

constexpr char kNodePrefix[] = "hidraw";
constexpr size_t kNodePrefixLength = sizeof(kNodePrefix) - 1;
// Node numbers stay far below this; it keeps the parsed number inside a long.
constexpr size_t kMaxNodeDigits = 9;
constexpr int kDecimalBase = 10;

// The kernel caps report descriptors at 4096 bytes; uevent files are a few lines.
constexpr size_t kMaxDescriptorSize = 4096;
constexpr size_t kMaxUeventSize = 4096;

constexpr char kHidIdKey[] = "HID_ID=";
constexpr char kHidUniqKey[] = "HID_UNIQ=";
constexpr char kHidPhysKey[] = "HID_PHYS=";
constexpr size_t kMaxHexDigits = 8;
constexpr uint32_t kHexBase = 16;

// udev sets a new node's group and ACL shortly after the kernel creates it; until then an
// open is refused. A node changed this recently is worth a few more tries.
constexpr time_t kFreshNodeSeconds = 2;
constexpr uint32_t kOpenRetryIntervalMs = 50;
constexpr int kOpenRetryAttempts = 20;

struct HidrawBackend {
    hid_platform_backend table;
    std::string sysfs_root;
    std::string dev_root;
    std::string lock_dir;  // "" for no identity locks
};

struct HidrawHandle {
    int fd = -1;
    // eventfd that wakes the reader thread for cancellation.
    int cancel_fd = -1;
    std::thread reader;
    hid_input_handlers handlers{};
    std::unique_ptr<uint8_t[]> buffer;
    size_t buffer_size = 0;
};

HidrawHandle* as_hidraw(hid_platform_handle* handle) {
    return reinterpret_cast<HidrawHandle*>(handle);
}

// The number N of a name "hidrawN", or -1 for any other name. Identities come from callers,
// so this is also what keeps '/' and ".." out of the paths built from them. Leading zeros
// are refused: the kernel never makes them, and a number then maps back to one name.
long node_number(const char* name) {
    if (std::strncmp(name, kNodePrefix, kNodePrefixLength) != 0) {
        return -1;
    }
    const char* digits = name + kNodePrefixLength;
    const size_t count = strnlen(digits, kMaxNodeDigits + 1);
    if (count == 0 || count > kMaxNodeDigits || (digits[0] == '0' && count > 1)) {
        return -1;
    }
    long number = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9') {
            return -1;
        }
        number = number * kDecimalBase + (digits[i] - '0');
    }
    return number;
}

// Reads the whole file into `buf`; the byte count, or -1 when it cannot be read or holds
// more than `capacity` bytes.
ssize_t read_small_file(const char* path, uint8_t* buf, size_t capacity) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    size_t got = 0;
    bool ok = true;
    for (;;) {
        uint8_t spill = 0;
        uint8_t* dest = got < capacity ? buf + got : &spill;
        const size_t room = got < capacity ? capacity - got : 1;
        const ssize_t n = ::read(fd, dest, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || dest == &spill) {
            ok = n == 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok ? static_cast<ssize_t>(got) : -1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + kDecimalBase;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + kDecimalBase;
    }
    return -1;
}

// One hex field of 1 to 8 digits at `*p`, which is advanced past it.
bool parse_hex_field(const char** p, uint32_t* out) {
    uint32_t value = 0;
    size_t count = 0;
    for (; count <= kMaxHexDigits && hex_value(**p) >= 0; ++count, ++*p) {
        value = value * kHexBase + static_cast<uint32_t>(hex_value(**p));
    }
    *out = value;
    return count > 0 && count <= kMaxHexDigits;
}

int32_t as_id(uint32_t value) {
    return value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

// "HID_ID=BBBB:VVVVVVVV:PPPPPPPP": bus, vendor and product in hex.
bool parse_hid_id(const char* line, int32_t* vendor, int32_t* product) {
    const char* p = line + sizeof(kHidIdKey) - 1;
    uint32_t bus = 0;
    uint32_t vid = 0;
    uint32_t pid = 0;
    if (!parse_hex_field(&p, &bus) || *p++ != ':' || !parse_hex_field(&p, &vid) || *p++ != ':' ||
        !parse_hex_field(&p, &pid) || (*p != '\n' && *p != '\0')) {
        return false;
    }
    *vendor = as_id(vid);
    *product = as_id(pid);
    return true;
}

bool starts_with(const char* line, const char* key) {
    return std::strncmp(line, key, std::strlen(key)) == 0;
}

// The rest of the line after `key`, cut to `size`.
void copy_value(const char* line, const char* key, char* out, size_t size) {
    const char* value = line + std::strlen(key);
    const size_t length = std::strcspn(value, "\n");
    std::snprintf(out, size, "%.*s", static_cast<int>(std::min(length, size - 1)), value);
}

void read_uevent(const char* path, hid_device_properties* props) {
    char text[kMaxUeventSize + 1];
    const ssize_t n = read_small_file(path, reinterpret_cast<uint8_t*>(text), kMaxUeventSize);
    if (n < 0) {
        return;
    }
    text[n] = '\0';
    for (const char* line = text; line != nullptr && *line != '\0';) {
        if (starts_with(line, kHidIdKey)) {
            parse_hid_id(line, &props->vendor_id, &props->product_id);
        } else if (starts_with(line, kHidUniqKey)) {
            copy_value(line, kHidUniqKey, props->uniq, sizeof(props->uniq));
        } else if (starts_with(line, kHidPhysKey)) {
            copy_value(line, kHidPhysKey, props->phys, sizeof(props->phys));
        }
        line = std::strchr(line, '\n');
        line = line != nullptr ? line + 1 : nullptr;
    }
}

void read_descriptor(const char* path, hid_device_properties* props) {
    uint8_t data[kMaxDescriptorSize];
    const ssize_t n = read_small_file(path, data, sizeof(data));
    hid_descriptor_summary summary;
    if (n < 0 || hid_parse_report_descriptor(data, static_cast<size_t>(n), &summary) != 0) {
        return;
    }
    std::copy_n(summary.usage_pairs, summary.usage_pair_count, props->usage_pairs);
    props->usage_pair_count = summary.usage_pair_count;
    props->max_input_report_size = summary.max_input_report_size;
    if (summary.usage_pair_count > 0) {
        props->primary_usage_page = summary.usage_pairs[0].usage_page;
        props->primary_usage = summary.usage_pairs[0].usage;
    }
}

// The HID device a hidraw node belongs to is its "device" link in sysfs.
bool device_file_path(const HidrawBackend& b, const char* node, const char* file, char* path,
                      size_t size) {
    const int length =
        std::snprintf(path, size, "%s/class/hidraw/%s/device/%s", b.sysfs_root.c_str(), node, file);
    return length > 0 && static_cast<size_t>(length) < size;
}

bool node_path(const HidrawBackend& b, const char* identity, char* out, size_t size) {
    const int length = std::snprintf(out, size, "%s/%s", b.dev_root.c_str(), identity);
    return length > 0 && static_cast<size_t>(length) < size;
}

void read_properties(const HidrawBackend& b, long number, hid_device_properties* props) {
    *props = hid_device_properties{};
    props->vendor_id = -1;
    props->product_id = -1;
    std::snprintf(props->identity, sizeof(props->identity), "%s%ld", kNodePrefix, number);
    if (!node_path(b, props->identity, props->node_path, sizeof(props->node_path))) {
        props->node_path[0] = '\0';
    }
    char path[PATH_MAX];
    if (device_file_path(b, props->identity, "uevent", path, sizeof(path))) {
        read_uevent(path, props);
    }
    if (device_file_path(b, props->identity, "report_descriptor", path, sizeof(path))) {
        read_descriptor(path, props);
    }
}

std::vector<long> list_nodes(const std::string& sysfs_root) {
    std::vector<long> nodes;
    DIR* dir = ::opendir((sysfs_root + "/class/hidraw").c_str());
    if (dir == nullptr) {
        return nodes;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const long number = node_number(entry->d_name);
        if (number >= 0) {
            nodes.push_back(number);
        }
    }
    ::closedir(dir);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

void hidraw_enumerate(void* ctx, bool (*visit)(void* arg, const hid_device_properties* props),
                      void* arg) {
    const auto* b = static_cast<const HidrawBackend*>(ctx);
    if (visit == nullptr) {
        return;
    }
    std::vector<long> nodes;
    try {
        nodes = list_nodes(b->sysfs_root);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (const long number : nodes) {
        hid_device_properties props;
        read_properties(*b, number, &props);
        if (!visit(arg, &props)) {
            return;
        }
    }
}

bool changed_recently(const char* path) {
    struct stat st;
    timespec now;
    if (::stat(path, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return false;
    }
    return now.tv_sec - st.st_ctim.tv_sec <= kFreshNodeSeconds;
}

// Opens the node into `*fd`; 0 or the errno of the last attempt.
int open_node(const char* path, int* fd) {
    *fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (*fd >= 0) {
        return 0;
    }
    if (errno != EACCES || !changed_recently(path)) {
        return errno;
    }
    for (int attempt = 0; attempt < kOpenRetryAttempts; ++attempt) {
        device_sleep_ms(kOpenRetryIntervalMs);
        *fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (*fd >= 0) {
            return 0;
        }
        if (errno != EACCES) {
            return errno;
        }
    }
    return EACCES;
}

int32_t hidraw_open(void* ctx, const char* identity, hid_platform_handle** out) {
    if (out == nullptr) {
        return EINVAL;
    }
    *out = nullptr;
    if (identity == nullptr || node_number(identity) < 0) {
        return EINVAL;
    }
    char path[PATH_MAX];
    if (!node_path(*static_cast<const HidrawBackend*>(ctx), identity, path, sizeof(path))) {
        return ENAMETOOLONG;
    }
    int fd = -1;
    if (const int result = open_node(path, &fd); result != 0) {
        return result;
    }
    if (const int locked = hid_hidraw_lock(fd); locked != 0) {
        ::close(fd);
        return locked;
    }
    *out = hid_hidraw_adopt_fd(fd);
    if (*out == nullptr) {
        ::close(fd);
        return ENOMEM;
    }
    return 0;
}

// The device's own unique ID and physical path, from the open node: the answer of the device
// the descriptor refers to, even when the node name has since been handed to another.
int32_t hidraw_read_labels(hid_platform_handle* handle, char* uniq, size_t uniq_size, char* phys,
                           size_t phys_size) {
    HidrawHandle* h = as_hidraw(handle);
    if (h == nullptr || uniq == nullptr || phys == nullptr || uniq_size == 0 || phys_size == 0) {
        return EINVAL;
    }
    char got_uniq[HID_LABEL_SIZE] = {};
    char got_phys[HID_LABEL_SIZE] = {};
    if (::ioctl(h->fd, HIDIOCGRAWUNIQ(sizeof(got_uniq) - 1), got_uniq) < 0 ||
        ::ioctl(h->fd, HIDIOCGRAWPHYS(sizeof(got_phys) - 1), got_phys) < 0) {
        return errno;
    }
    std::snprintf(uniq, uniq_size, "%s", got_uniq);
    std::snprintf(phys, phys_size, "%s", got_phys);
    return 0;
}

// Identities become file names: letters, digits, '.', '-' and '_' kept, every other byte as
// "%XX", so that two identities never share a file.
std::string lock_file_name(const char* identity) {
    std::string name = "halvik-headset-";
    for (const char* c = identity; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (std::isalnum(byte) || byte == '.' || byte == '-' || byte == '_') {
            name += static_cast<char>(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            name += escaped;
        }
    }
    return name + ".lock";
}

// Every user's updater shares the lock directory, where a file another user made cannot be
// opened with O_CREAT (protected_regular): it is opened as it is, and made only when missing.
int open_lock_file(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            // Readable by every user whatever the umask, so theirs can lock it too.
            ::fchmod(fd, 0644);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

int32_t hidraw_lock_identity(void* ctx, const char* identity, hid_platform_lock** out) {
    const auto* b = static_cast<const HidrawBackend*>(ctx);
    *out = nullptr;
    if (b->lock_dir.empty() || identity == nullptr || std::strlen(identity) > NAME_MAX / 4) {
        return 0;
    }
    const int fd = open_lock_file(b->lock_dir + "/" + lock_file_name(identity));
    // Without a lock file the node's own lock still keeps two opens apart.
    if (fd < 0) {
        return 0;
    }
    const int locked = hid_hidraw_lock(fd);
    if (locked != 0) {
        ::close(fd);
        return locked;
    }
    *out = reinterpret_cast<hid_platform_lock*>(static_cast<intptr_t>(fd) + 1);
    return 0;
}

void hidraw_unlock_identity(hid_platform_lock* lock) {
    if (lock != nullptr) {
        ::close(static_cast<int>(reinterpret_cast<intptr_t>(lock) - 1));
    }
}

// Reads one report and hands it on; false once the node delivers nothing more.
bool read_report(HidrawHandle* h) {
    const hid_input_handlers& on = h->handlers;
    const ssize_t n = ::read(h->fd, h->buffer.get(), h->buffer_size);
    if (n > 0) {
        on.report(on.ctx, h->buffer.get(), static_cast<size_t>(n));
        return true;
    }
    // A hidraw node never yields an empty report: end of file means it is gone.
    if (n == 0) {
        on.removed(on.ctx);
        return false;
    }
    switch (errno) {
        case EINTR:
        case EAGAIN:
            return true;
        case ENODEV:
        case EIO:
            on.removed(on.ctx);
            return false;
        default:
            on.error(on.ctx, errno);
            return false;
    }
}

// Delivers reports until cancellation (true) or until the node stops delivering (false).
// Don't rely on O_NONBLOCK or read() alone: a removed node reports itself through poll().
bool pump_node(HidrawHandle* h) {
    const hid_input_handlers& on = h->handlers;
    pollfd fds[] = {{h->cancel_fd, POLLIN, 0}, {h->fd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, std::size(fds), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            on.error(on.ctx, errno);
            return false;
        }
        const short node = fds[1].revents;
        if (fds[0].revents != 0) {
            return true;
        }
        // Reports still queued when the device left are read before the removal is seen.
        if ((node & POLLIN) != 0) {
            if (!read_report(h)) {
                return false;
            }
        } else if ((node & POLLNVAL) != 0) {
            on.error(on.ctx, EBADF);
            return false;
        } else if ((node & (POLLHUP | POLLERR)) != 0) {
            on.removed(on.ctx);
            return false;
        }
    }
}

void wait_for_cancel(int cancel_fd) {
    uint64_t count = 0;
    while (::read(cancel_fd, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

void read_loop(HidrawHandle* h) {
    if (!pump_node(h)) {
        wait_for_cancel(h->cancel_fd);
    }
    h->handlers.cancelled(h->handlers.ctx);
}

int32_t drop_cancel_fd(HidrawHandle* h, int32_t result) {
    ::close(h->cancel_fd);
    h->cancel_fd = -1;
    return result;
}

int32_t hidraw_start_input(hid_platform_handle* handle, size_t report_buffer_size,
                           const hid_input_handlers* handlers) {
    HidrawHandle* h = as_hidraw(handle);
    if (h == nullptr || handlers == nullptr || report_buffer_size == 0 ||
        handlers->report == nullptr || handlers->error == nullptr || handlers->removed == nullptr ||
        handlers->cancelled == nullptr) {
        return EINVAL;
    }
    if (h->reader.joinable()) {
        return EALREADY;
    }
    h->buffer.reset(new (std::nothrow) uint8_t[report_buffer_size]);
    if (h->buffer == nullptr) {
        return ENOMEM;
    }
    h->buffer_size = report_buffer_size;
    h->handlers = *handlers;
    h->cancel_fd = ::eventfd(0, EFD_CLOEXEC);
    if (h->cancel_fd < 0) {
        return errno;
    }
    try {
        h->reader = std::thread(read_loop, h);
    } catch (const std::system_error& e) {
        return drop_cancel_fd(h, e.code().value());
    } catch (const std::bad_alloc&) {
        return drop_cancel_fd(h, ENOMEM);
    }
    return 0;
}

int32_t hidraw_write_report(hid_platform_handle* handle, const uint8_t* report, size_t length) {
    HidrawHandle* h = as_hidraw(handle);
    if (h == nullptr || report == nullptr || length == 0) {
        return EINVAL;
    }
    ssize_t n = 0;
    do {
        n = ::write(h->fd, report, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return errno;
    }
    return static_cast<size_t>(n) == length ? 0 : EIO;
}

void hidraw_cancel(hid_platform_handle* handle) {
    HidrawHandle* h = as_hidraw(handle);
    if (h == nullptr || h->cancel_fd < 0) {
        return;
    }
    const uint64_t one = 1;
    while (::write(h->cancel_fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

// Must not be called from a handler: it joins the reader thread.
int32_t hidraw_close(hid_platform_handle* handle) {
    HidrawHandle* h = as_hidraw(handle);
    if (h == nullptr) {
        return EINVAL;
    }
    if (h->reader.joinable()) {
        // A second cancel is harmless, and without one the join would never return.
        hidraw_cancel(handle);
        h->reader.join();
    }
    if (h->cancel_fd >= 0) {
        ::close(h->cancel_fd);
    }
    const int32_t result = ::close(h->fd) == 0 ? 0 : errno;
    delete h;
    return result;
}

}  // namespace

hid_platform_handle* hid_hidraw_adopt_fd(int fd) {
    auto* h = new (std::nothrow) HidrawHandle;
    if (h == nullptr) {
        return nullptr;
    }
    h->fd = fd;
    return reinterpret_cast<hid_platform_handle*>(h);
}

hid_platform_backend* hid_hidraw_backend_create(const char* sysfs_root, const char* dev_root,
                                                const char* lock_dir) {
    if (sysfs_root == nullptr || dev_root == nullptr) {
        return nullptr;
    }
    auto* b = new (std::nothrow) HidrawBackend;
    if (b == nullptr) {
        return nullptr;
    }
    try {
        b->sysfs_root = sysfs_root;
        b->dev_root = dev_root;
        b->lock_dir = lock_dir != nullptr ? lock_dir : "";
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    b->table = hid_platform_backend{
        .name = "hidraw",
        .ctx = b,
        .enumerate = hidraw_enumerate,
        .open = hidraw_open,
        .start_input = hidraw_start_input,
        .write_report = hidraw_write_report,
        .cancel = hidraw_cancel,
        .close = hidraw_close,
        .read_labels = hidraw_read_labels,
        .lock_identity = hidraw_lock_identity,
        .unlock_identity = hidraw_unlock_identity,
    };
    return &b->table;
}

void hid_hidraw_backend_destroy(hid_platform_backend* backend) {
    if (backend != nullptr) {
        delete static_cast<HidrawBackend*>(backend->ctx);
    }
}

namespace {

// /run/lock is every user's on Debian; a system without it has /tmp.
const char* default_lock_dir() {
    struct stat st;
    return ::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) ? "/run/lock" : "/tmp";
}

}  // namespace

const hid_platform_backend* hid_hidraw_default_backend() {
    static hid_platform_backend* const backend =
        hid_hidraw_backend_create("/sys", "/dev", default_lock_dir());
    return backend;
}
