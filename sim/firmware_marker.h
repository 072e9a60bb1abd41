// The firmware version a virtual headset adopts after installing an image. The image tool
// writes it into the firmware section as a tagged record; a real image has no such record
// and leaves a virtual headset's version unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The five fields of the version reply (command 0x01, reply bytes 3..7).
struct sim_firmware_version {
    uint8_t major;
    uint8_t minor;
    uint8_t kind;  // 0 "v1.2build5", 1 "v1.2rc9build5", 2 "v1.2.9build5", other "v1.2"
    uint8_t third;
    uint8_t build;
    bool operator==(const sim_firmware_version&) const = default;
};

// Parses "1.2build5", "1.2rc9build5", "1.2.9build5" or "1.2" (optional leading 'v').
std::optional<sim_firmware_version> sim_parse_version(const std::string& text);
// The text the headset's version reply formats to ("v1.2.9build5").
std::string sim_format_version(const sim_firmware_version& version);

// The tagged record: 8 tag bytes then the five version fields.
inline constexpr char SIM_VERSION_TAG[8] = {'H', 'L', 'V', 'K', 'V', 'E', 'R', '1'};
inline constexpr size_t SIM_VERSION_RECORD_SIZE = 13;
std::vector<uint8_t> sim_version_record(const sim_firmware_version& version);
// The last record found in `data`, if any.
std::optional<sim_firmware_version> sim_find_version_record(const uint8_t* data, size_t size);
