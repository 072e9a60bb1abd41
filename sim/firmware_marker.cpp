/*
 * Converts between version texts, the five-field struct and the tagged byte record. Parsing walks
 * a string_view with helpers that consume from the front only on success, and the text after
 * major.minor decides the kind. Formatting writes the kind's shape back with a leading "v"; the
 * record is the tag followed by the five fields in declaration order.
 */
#include "sim/firmware_marker.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

enum version_kind : uint8_t {
    kKindBuild = 0,      // v1.2build5
    kKindCandidate = 1,  // v1.2rc9build5
    kKindThreePart = 2,  // v1.2.9build5
    kKindPlain = 3,      // v1.2
};

// Eight: the tag array holds no terminator, so a record is 8 + 5 = 13 bytes.
constexpr size_t kTagSize = sizeof SIM_VERSION_TAG;

// Reads a decimal field of 0..255 at the front of `text` and drops it from there.
bool take_number(std::string_view& text, uint8_t* out) {
    // from_chars takes no sign or leading space; no digits, or a value over 255 such as "256",
    // fails and leaves `text` unchanged.
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || value > UINT8_MAX) {
        return false;
    }
    *out = static_cast<uint8_t>(value);
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool take_literal(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal)) {
        return false;
    }
    text.remove_prefix(literal.size());
    return true;
}

// The part after "major.minor": "", "buildB", "rcTbuildB" or ".TbuildB".
bool parse_tail(std::string_view text, sim_firmware_version* version) {
    if (text.empty()) {
        version->kind = kKindPlain;
        return true;
    }
    // The first characters pick the kind: "rc9build5" gives third 9, build 5; anything else is the
    // build kind, so "build" must follow at once and "x" fails.
    if (take_literal(text, "rc")) {
        version->kind = kKindCandidate;
    } else if (take_literal(text, ".")) {
        version->kind = kKindThreePart;
    } else {
        version->kind = kKindBuild;
    }
    if (version->kind != kKindBuild && !take_number(text, &version->third)) {
        return false;
    }
    // The final empty check refuses trailing text such as "build5x".
    return take_literal(text, "build") && take_number(text, &version->build) && text.empty();
}

}  // namespace

// Zero-initialised, so a plain "1.2" leaves third and build at 0 in the record; "v1.2.9build5"
// gives 1, 2, kind 2, 9, 5.
std::optional<sim_firmware_version> sim_parse_version(const std::string& text) {
    std::string_view rest(text);
    take_literal(rest, "v");
    sim_firmware_version version{};
    if (!take_number(rest, &version.major) || !take_literal(rest, ".") ||
        !take_number(rest, &version.minor) || !parse_tail(rest, &version)) {
        return std::nullopt;
    }
    return version;
}

std::string sim_format_version(const sim_firmware_version& version) {
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict overlap for
    // `"literal" + std::string&&` (GCC bug 105651).
    std::string text = "v";
    text += std::to_string(version.major);
    text += '.';
    text += std::to_string(version.minor);
    switch (version.kind) {
        case kKindCandidate:
            text += "rc";
            text += std::to_string(version.third);
            break;
        case kKindThreePart:
            text += '.';
            text += std::to_string(version.third);
            break;
        case kKindBuild:
            break;
        // Plain and any unknown kind end after major.minor, with no build part.
        default:
            return text;
    }
    text += "build";
    text += std::to_string(version.build);
    return text;
}

std::vector<uint8_t> sim_version_record(const sim_firmware_version& version) {
    std::vector<uint8_t> record(SIM_VERSION_RECORD_SIZE);
    std::memcpy(record.data(), SIM_VERSION_TAG, kTagSize);
    const uint8_t fields[] = {version.major, version.minor, version.kind, version.third,
                              version.build};
    std::memcpy(record.data() + kTagSize, fields, sizeof fields);
    return record;
}

// start begins one past the last 13-byte window, and `start-- > 0` visits size - 13 down to 0;
// with size 13 only offset 0 is checked. Only the tag is compared.
std::optional<sim_firmware_version> sim_find_version_record(const uint8_t* data, size_t size) {
    if (data == nullptr || size < SIM_VERSION_RECORD_SIZE) {
        return std::nullopt;
    }
    // Searched from the end: the tool appends the record, so the last one is the one meant.
    for (size_t start = size - SIM_VERSION_RECORD_SIZE + 1; start-- > 0;) {
        const uint8_t* record = data + start;
        if (std::memcmp(record, SIM_VERSION_TAG, kTagSize) == 0) {
            const uint8_t* f = record + kTagSize;
            return sim_firmware_version{f[0], f[1], f[2], f[3], f[4]};
        }
    }
    return std::nullopt;
}
