// One updater at a time per headset, across processes: every open of a hidraw node takes an
// exclusive advisory lock on it, so that a second updater (a second window, the command-line
// tool beside the window) is refused instead of interleaving its reports with a running
// installation's.
//
// The lock is flock(2) on the opened node: it belongs to the open file, so it ends with the
// close, and the kernel drops it when a process dies; nothing is ever left held.
#pragma once

#include "device/hid_platform.h"

// Locks the open node `fd` for this open alone. 0 on success, and also where the file system
// has no locks to offer (the device then works as before); HID_PLATFORM_BUSY when another
// open of the node holds it.
int hid_hidraw_lock(int fd);
