// The device link's status texts as the window shows them: the English of device_error_text,
// in the user's language where a translation is installed. The device link itself stays free
// of Qt; the text is chosen here, by status code.
#pragma once

#include <QString>
#include <cstdint>

// The text of a device status code; "Unknown error" for a code the device link does not know.
QString deviceStatusText(int32_t status);
