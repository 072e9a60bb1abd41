/*
 * Turns a device status code into text for the window by a linear search of a fixed table of code
 * and English text pairs. QT_TRANSLATE_NOOP only marks the literals so they can be extracted, and
 * the rows keep plain English pointers. The translation into the user's language happens in
 * deviceStatusText, in the "DeviceStatus" context. A code that is in no row gets the "Unknown
 * error" text in that same context.
 */
#include "services/device_status_text.h"

#include <QCoreApplication>
#include <array>

#include "device/device_status.h"

namespace {

// One row of the lookup table. text points to a string literal with static lifetime, so the table
// can be constexpr and owns nothing.
struct StatusText {
    int32_t code;
    const char* text;
};

// The same texts as the device link's table, spelling included: without a translator they
// read exactly as the command-line tool prints them.
constexpr std::array<StatusText, 23> kStatusTexts{{
    {DEVICE_OK, QT_TRANSLATE_NOOP("DeviceStatus", "OK")},
    {DEVICE_ERR_NOT_FOUND, QT_TRANSLATE_NOOP("DeviceStatus", "Device not found")},
    {DEVICE_ERR_UNSUPPORTED, QT_TRANSLATE_NOOP("DeviceStatus", "Unsupported command")},
    {DEVICE_ERR_UNSPECIFIED, QT_TRANSLATE_NOOP("DeviceStatus", "Unspecified error")},
    {DEVICE_ERR_INVALID_PARAM, QT_TRANSLATE_NOOP("DeviceStatus", "Invalid parameter")},
    {DEVICE_ERR_WRITE, QT_TRANSLATE_NOOP("DeviceStatus", "Unable to write")},
    {DEVICE_ERR_READ, QT_TRANSLATE_NOOP("DeviceStatus", "Unable to read")},
    {DEVICE_ERR_PRIMARY_BT, QT_TRANSLATE_NOOP("DeviceStatus", "Primary BT module not found")},
    {DEVICE_ERR_SECONDARY_BT, QT_TRANSLATE_NOOP("DeviceStatus", "Secondary BT module not found")},
    {DEVICE_ERR_EXECUTE, QT_TRANSLATE_NOOP("DeviceStatus", "Unable to execute command")},
    {DEVICE_ERR_MESH, QT_TRANSLATE_NOOP("DeviceStatus", "Mesh module not found")},
    {DEVICE_ERR_FILE_NOT_FOUND, QT_TRANSLATE_NOOP("DeviceStatus", "File not found")},
    {DEVICE_ERR_INVALID_FIRMWARE, QT_TRANSLATE_NOOP("DeviceStatus", "Invalid firmware file")},
    {DEVICE_ERR_PRODUCT_MISMATCH, QT_TRANSLATE_NOOP("DeviceStatus", "Product mismatch")},
    {DEVICE_ERR_FILE_VERSION_1, QT_TRANSLATE_NOOP("DeviceStatus", "File version 1")},
    {DEVICE_ERR_UPDATE_FAILURE, QT_TRANSLATE_NOOP("DeviceStatus", "Update failure")},
    {DEVICE_ERR_IM501_LOAD, QT_TRANSLATE_NOOP("DeviceStatus", "Unable to load im501 firmware")},
    {DEVICE_ERR_IM501_UPDATE, QT_TRANSLATE_NOOP("DeviceStatus", "Unable to update im501 firmware")},
    {DEVICE_ERR_TRIGGER_WORD, QT_TRANSLATE_NOOP("DeviceStatus", "Trigger word not detected")},
    {DEVICE_ERR_UNKNOWN_DEVICE, QT_TRANSLATE_NOOP("DeviceStatus", "Unknown device")},
    {DEVICE_ERR_CAMERA_ON, QT_TRANSLATE_NOOP("DeviceStatus", "Unable to camera on")},
    {DEVICE_ERR_CAMERA_REBOOT, QT_TRANSLATE_NOOP("DeviceStatus", "Uable to camera reboot")},
    {DEVICE_ERR_CAMERA_DISK,
     QT_TRANSLATE_NOOP("DeviceStatus", "Uable to find camera removable disk")},
}};

// It is marked like the table rows, so the fallback text is also extracted for translators.
constexpr const char* kUnknown = QT_TRANSLATE_NOOP("DeviceStatus", "Unknown error");

}  // namespace

// The rows are scanned in order and the first row whose code equals status wins. For example,
// DEVICE_ERR_READ yields "Unable to read", translated where a translation is installed. A code
// that matches no row reaches the fallback.
QString deviceStatusText(int32_t status) {
    for (const auto& row : kStatusTexts) {
        // The context must equal the one given to QT_TRANSLATE_NOOP, or the translator finds no
        // entry and the English literal comes back unchanged.
        if (row.code == status) return QCoreApplication::translate("DeviceStatus", row.text);
    }
    return QCoreApplication::translate("DeviceStatus", kUnknown);
}
