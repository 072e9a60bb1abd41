/*
 * Checks that device_error_text maps each listed status code to its text, and that codes outside
 * the table, both negative and positive, all map to "Unknown error".
 */
#include "device/device_status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DeviceStatusTest, EveryCodeHasItsText) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "OK"},
        {-1, "Device not found"},
        {-2, "Unsupported command"},
        {-6, "Unable to read"},
        {-9, "Unable to execute command"},
        {-12, "Invalid firmware file"},
        {-13, "Product mismatch"},
        {-14, "File version 1"},
        {-15, "Update failure"},
        {-21, "Unknown device"},
        {-23, "Uable to camera reboot"},
        {-24, "Uable to find camera removable disk"},
        // Codes outside the table.
        {-16, "Unknown error"},
        {-20, "Unknown error"},
        {-25, "Unknown error"},
        {-99, "Unknown error"},
        {5, "Unknown error"},
    };
    for (const auto& [code, text] : cases) {
        // The code is streamed into the failure message, so a mismatch names the entry that
        // failed.
        EXPECT_EQ(std::string(device_error_text(code)), text) << code;
    }
}

}  // namespace
