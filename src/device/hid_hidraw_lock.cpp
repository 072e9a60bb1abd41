/*
 * Takes an exclusive flock without waiting, retrying on EINTR; any failure but contention counts
 * as success.
 */
#include "device/hid_hidraw_lock.h"

#include <sys/file.h>

#include <cerrno>

int hid_hidraw_lock(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? HID_PLATFORM_BUSY : 0;
    }
    return 0;
}
