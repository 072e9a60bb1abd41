// Status codes of the device link. Every entry point returns one; 0 is success.
#pragma once

#include <cstdint>

enum device_status : int32_t {
    DEVICE_OK = 0,
    DEVICE_ERR_NOT_FOUND = -1,
    DEVICE_ERR_UNSUPPORTED = -2,
    DEVICE_ERR_UNSPECIFIED = -3,
    DEVICE_ERR_INVALID_PARAM = -4,
    DEVICE_ERR_WRITE = -5,
    DEVICE_ERR_READ = -6,
    DEVICE_ERR_PRIMARY_BT = -7,
    DEVICE_ERR_SECONDARY_BT = -8,
    DEVICE_ERR_EXECUTE = -9,
    DEVICE_ERR_MESH = -10,
    DEVICE_ERR_FILE_NOT_FOUND = -11,
    DEVICE_ERR_INVALID_FIRMWARE = -12,
    DEVICE_ERR_PRODUCT_MISMATCH = -13,
    DEVICE_ERR_FILE_VERSION_1 = -14,
    DEVICE_ERR_UPDATE_FAILURE = -15,
    DEVICE_ERR_IM501_LOAD = -17,
    DEVICE_ERR_IM501_UPDATE = -18,
    DEVICE_ERR_TRIGGER_WORD = -19,
    DEVICE_ERR_UNKNOWN_DEVICE = -21,
    DEVICE_ERR_CAMERA_ON = -22,
    DEVICE_ERR_CAMERA_REBOOT = -23,
    DEVICE_ERR_CAMERA_DISK = -24,
};

// The text of a status code; "Unknown error" for a code not in the table. Never null.
const char* device_error_text(int32_t status);
