// Linux backend of the platform HID layer, over /dev/hidrawN.
#pragma once

#include "device/hid_platform.h"

// A hidraw backend reading device properties below `sysfs_root` (normally "/sys") and
// opening nodes below `dev_root` (normally "/dev"). The lock of each headset identity across
// processes is a file in `lock_dir`, shared by every user (normally "/run/lock"); nullptr for
// none. The strings are copied. Released with hid_hidraw_backend_destroy; the default backend
// is never destroyed.
hid_platform_backend* hid_hidraw_backend_create(const char* sysfs_root, const char* dev_root,
                                                const char* lock_dir = nullptr);
void hid_hidraw_backend_destroy(hid_platform_backend* backend);

// The process-wide default backend (sysfs "/sys", devices "/dev").
const hid_platform_backend* hid_hidraw_default_backend();
