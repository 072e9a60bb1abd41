// Internals of the hidraw backend, for its tests: a handle over any file descriptor that
// behaves like a hidraw node (one read() is one report, one write() one output report), such
// as one end of a SOCK_SEQPACKET socket pair.
#pragma once

#include "device/hid_platform.h"

// Wraps `fd` in a handle that the operations of any hidraw backend accept (start_input,
// write_report, cancel, close); from then on the handle owns `fd`. nullptr when out of
// memory, with `fd` left open.
hid_platform_handle* hid_hidraw_adopt_fd(int fd);
