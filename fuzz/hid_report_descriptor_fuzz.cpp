// The report descriptor parser over arbitrary bytes: it must stay within the input and
// leave a summary that respects its own limits.
#include <cstdint>
#include <cstdlib>

#include "device/hid_report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hid_descriptor_summary summary{};
    const int result = hid_parse_report_descriptor(data, size, &summary);
    if (result != 0 && result != -1) {
        std::abort();
    }
    if (result == 0 &&
        (summary.usage_pair_count > HID_MAX_USAGE_PAIRS || summary.max_input_report_size < 0)) {
        std::abort();
    }
    return 0;
}
