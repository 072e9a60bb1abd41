// Version texts and the tagged version record: whatever parses formats back to a text that
// parses to the same version, and the record search stays within the bytes.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sim/firmware_marker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (std::optional<sim_firmware_version> version = sim_parse_version(text)) {
        if (sim_parse_version(sim_format_version(*version)) != version) {
            std::abort();
        }
    }
    if (std::optional<sim_firmware_version> found = sim_find_version_record(data, size)) {
        const std::vector<uint8_t> record = sim_version_record(*found);
        if (sim_find_version_record(record.data(), record.size()) != found) {
            std::abort();
        }
    }
    return 0;
}
