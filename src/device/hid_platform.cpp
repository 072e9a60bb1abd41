/*
 * Keeps the installed backend in one atomic pointer, and falls back to the hidraw default while
 * none, or nullptr, is installed.
 */
#include "device/hid_platform.h"

#include <atomic>

#include "device/hid_hidraw.h"

namespace {
std::atomic<const hid_platform_backend*> g_backend{nullptr};
}

const hid_platform_backend* hid_platform_current() {
    const hid_platform_backend* backend = g_backend.load(std::memory_order_acquire);
    return backend ? backend : hid_hidraw_default_backend();
}

void hid_platform_install(const hid_platform_backend* backend) {
    g_backend.store(backend, std::memory_order_release);
}
