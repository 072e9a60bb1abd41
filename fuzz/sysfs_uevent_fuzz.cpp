// The hidraw backend reads each node's uevent text from sysfs. Whatever the text, the
// properties it yields stay in range: a vendor and product ID of -1 (unknown) or 0 to
// INT32_MAX, a node named by the backend, and a serial number and port path that end within
// their fields. The text is written into a scratch sysfs tree beside a vendor report
// descriptor, and the real backend enumerates it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/hid_hidraw.h"
#include "device/hid_platform.h"

namespace {

// Usage page 0xFF00, usage 1, application collection, report ID 2, 64 bytes of input.
constexpr uint8_t kVendorDescriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02,
                                         0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0xC0};

struct ScratchSysfs {
    std::filesystem::path root;
    std::filesystem::path uevent;
    hid_platform_backend* backend = nullptr;

    ScratchSysfs() {
        char pattern[] = "/tmp/halvik-fuzz-sysfs-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        root = pattern;
        const std::filesystem::path device = root / "class/hidraw/hidraw0/device";
        std::filesystem::create_directories(device);
        std::filesystem::create_directories(root / "dev");
        std::ofstream(device / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(kVendorDescriptor), sizeof kVendorDescriptor);
        uevent = device / "uevent";
        backend = hid_hidraw_backend_create(root.c_str(), (root / "dev").c_str());
        if (backend == nullptr) std::abort();
    }
    ~ScratchSysfs() {
        hid_hidraw_backend_destroy(backend);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

ScratchSysfs& scratch() {
    static ScratchSysfs tree;
    return tree;
}

bool id_in_range(int32_t id) {
    return id >= -1;
}

bool check_device(void* seen, const hid_device_properties* props) {
    if (!id_in_range(props->vendor_id) || !id_in_range(props->product_id) ||
        std::strncmp(props->identity, "hidraw0", sizeof props->identity) != 0 ||
        props->usage_pair_count > HID_MAX_USAGE_PAIRS ||
        // The serial number and port path are terminated texts within their fields.
        strnlen(props->uniq, sizeof props->uniq) == sizeof props->uniq ||
        strnlen(props->phys, sizeof props->phys) == sizeof props->phys) {
        std::abort();
    }
    ++*static_cast<int*>(seen);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScratchSysfs& tree = scratch();
    {
        std::ofstream out(tree.uevent, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int seen = 0;
    tree.backend->enumerate(tree.backend->ctx, check_device, &seen);
    if (seen != 1) std::abort();
    return 0;
}
