/*
 * Maps each device status code to its fixed user-facing text by scanning a 23-row table. A
 * compile-time check ties the table to the enum so that no code is missing or doubled.
 */
#include "device/device_status.h"

#include <array>

namespace {

struct status_text {
    int32_t code;
    const char* text;
};

// The texts are shown to users verbatim, spelling included.
constexpr std::array<status_text, 23> kStatusTexts{{
    {DEVICE_OK, "OK"},
    {DEVICE_ERR_NOT_FOUND, "Device not found"},
    {DEVICE_ERR_UNSUPPORTED, "Unsupported command"},
    {DEVICE_ERR_UNSPECIFIED, "Unspecified error"},
    {DEVICE_ERR_INVALID_PARAM, "Invalid parameter"},
    {DEVICE_ERR_WRITE, "Unable to write"},
    {DEVICE_ERR_READ, "Unable to read"},
    {DEVICE_ERR_PRIMARY_BT, "Primary BT module not found"},
    {DEVICE_ERR_SECONDARY_BT, "Secondary BT module not found"},
    {DEVICE_ERR_EXECUTE, "Unable to execute command"},
    {DEVICE_ERR_MESH, "Mesh module not found"},
    {DEVICE_ERR_FILE_NOT_FOUND, "File not found"},
    {DEVICE_ERR_INVALID_FIRMWARE, "Invalid firmware file"},
    {DEVICE_ERR_PRODUCT_MISMATCH, "Product mismatch"},
    {DEVICE_ERR_FILE_VERSION_1, "File version 1"},
    {DEVICE_ERR_UPDATE_FAILURE, "Update failure"},
    {DEVICE_ERR_IM501_LOAD, "Unable to load im501 firmware"},
    {DEVICE_ERR_IM501_UPDATE, "Unable to update im501 firmware"},
    {DEVICE_ERR_TRIGGER_WORD, "Trigger word not detected"},
    {DEVICE_ERR_UNKNOWN_DEVICE, "Unknown device"},
    {DEVICE_ERR_CAMERA_ON, "Unable to camera on"},
    {DEVICE_ERR_CAMERA_REBOOT, "Uable to camera reboot"},
    {DEVICE_ERR_CAMERA_DISK, "Uable to find camera removable disk"},
}};

// Every enumerator of device_status has exactly one row: the codes run 0..-24 with
// -16 and -20 unassigned.
constexpr bool table_is_complete() {
    // Codes 0 to -24 make 25 values, and skipping -16 and -20 leaves 23 codes, matching the table
    // size.
    int count = 0;
    // Walks downward from 0 to DEVICE_ERR_CAMERA_DISK, which is -24, the lowest code.
    for (int32_t code = 0; code >= DEVICE_ERR_CAMERA_DISK; --code) {
        if (code == -16 || code == -20) continue;
        int rows = 0;
        for (const auto& row : kStatusTexts)
            rows += row.code == code ? 1 : 0;
        // Zero rows means a code has no text; two rows means the later one could never be
        // returned.
        if (rows != 1) return false;
        ++count;
    }
    // Also catches rows whose codes lie outside the checked set; an extra row for -16 would make
    // the size 24 while the count stays 23.
    return count == static_cast<int>(kStatusTexts.size());
}
static_assert(table_is_complete(), "every status code needs exactly one text");

}  // namespace

const char* device_error_text(int32_t status) {
    for (const auto& row : kStatusTexts) {
        if (row.code == status) return row.text;
    }
    // Any code without a row, such as -16 or any positive value, gets this fixed text, so the
    // result is never null.
    return "Unknown error";
}
