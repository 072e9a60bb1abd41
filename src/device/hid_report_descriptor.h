// Just enough of a HID report descriptor parser for device matching: the usage of every
// top-level collection and the size of the largest input report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/hid_platform.h"

struct hid_descriptor_summary {
    // Top-level collections in descriptor order (at most HID_MAX_USAGE_PAIRS kept).
    hid_usage_pair usage_pairs[HID_MAX_USAGE_PAIRS];
    size_t usage_pair_count;
    // Largest input report in bytes, report ID byte included when the descriptor uses
    // report IDs; 0 when the descriptor declares no input.
    int32_t max_input_report_size;
};

// 0 on success; -1 when the descriptor is malformed (truncated item, bad nesting). Never
// reads past `length`.
int hid_parse_report_descriptor(const uint8_t* data, size_t length, hid_descriptor_summary* out);
