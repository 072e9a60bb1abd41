/*
 * Turns a comma-separated text description of a virtual headset into a VirtualHeadsetConfig, or
 * into an error message quoting the first bad item. The first item is the product ID. Each later
 * item is NAME or NAME=VALUE and is looked up in the kKnobs table, whose entry checks the value
 * and writes it into the configuration. The same table drives virtualHeadsetOptionsHelp, so each
 * knob's name, placeholder and help text sit in one place. All numbers go through one parser:
 * decimal, or hexadecimal after a 0x prefix, bounded per field.
 */
#include "sim/virtual_headset_options.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "device/device_registry.h"

namespace {

constexpr char kSeparator = ',';
constexpr char kAssign = '=';
constexpr size_t kAddressDigits = 12;
constexpr uint32_t kMsPerSecond = 1000;
constexpr uint32_t kMaxByte = 0xFF;
constexpr uint32_t kMaxProductId = 0xFFFF;
constexpr const char kDefaultNameSuffix[] = " v1.0";

// Splits at every comma and keeps empty pieces, so the result is never empty: "" gives one empty
// item and "a,,b" gives "a", "", "b". When no comma is left, comma - start exceeds the remaining
// length and substr clamps it to the rest of the text.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(kSeparator, start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return items;
        }
        start = comma + 1;
    }
}

// Only the whole text as digits of the base is accepted. A sign, a prefix, trailing characters or
// a value past uint32_t (from_chars reports out of range) all give nullopt.
std::optional<uint32_t> parse_digits(std::string_view text, int base) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Decimal, or hexadecimal with a 0x prefix.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t max) {
    // The prefix needs at least one digit after it. A bare "0x" falls to the decimal parse, which
    // stops at 'x' and fails. Example: "0x1F" and "31" both give 31, while "256" with max 0xFF
    // gives nullopt.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto value = hex ? parse_digits(text.substr(2), 16) : parse_digits(text, 10);
    return value && *value <= max ? value : std::nullopt;
}

// "250", "250ms" or "3s".
std::optional<uint32_t> parse_duration(std::string_view text) {
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    // The "ms" test comes first, because "250ms" also ends with "s" and would otherwise leave
    // "250m" to parse.
    if (text.ends_with("ms")) {
        return parse_number(text.substr(0, text.size() - 2), kMax);
    }
    if (text.ends_with("s")) {
        // Capping seconds at kMax / 1000 (4294967) keeps the product within 32 bits: 4294967 s
        // gives 4294967000 ms. Example: "3s" gives 3000.
        const auto seconds = parse_number(text.substr(0, text.size() - 1), kMax / kMsPerSecond);
        return seconds ? std::optional<uint32_t>(*seconds * kMsPerSecond) : std::nullopt;
    }
    // A bare number is milliseconds, so "250" equals "250ms".
    return parse_number(text, kMax);
}

// Reads six hex pairs in order, with the first pair going into byte 0: "001A7DDA7113" gives {0x00,
// 0x1A, 0x7D, 0xDA, 0x71, 0x13}. Bytes before a bad pair are already written when it returns
// false.
bool parse_address(std::string_view text, uint8_t (&out)[6]) {
    if (text.size() != kAddressDigits) {
        return false;
    }
    for (size_t i = 0; i < sizeof(out); ++i) {
        const auto byte = parse_digits(text.substr(2 * i, 2), 16);
        if (!byte) {
            return false;
        }
        out[i] = static_cast<uint8_t>(*byte);
    }
    return true;
}

using Config = VirtualHeadsetConfig;
// Applies a knob's value; false when the value is not acceptable.
using KnobApply = bool (*)(Config& config, std::string_view value);

// apply runs only after apply_item has checked that the item has '=' exactly when value is not
// nullptr. A flag therefore never receives a value, and a valued knob always gets one, possibly
// empty.
struct Knob {
    const char* name;
    const char* value;  // placeholder in the help text; nullptr for a plain flag
    KnobApply apply;
    const char* help;
};

// The field is left untouched when parsing fails. Each caller passes the field type's largest
// value as max, so the cast cannot truncate.
template <typename T>
bool set_number(T& field, std::string_view value, uint32_t max) {
    const auto n = parse_number(value, max);
    if (n) {
        field = static_cast<T>(*n);
    }
    return n.has_value();
}

template <typename T>
bool set_optional(std::optional<T>& field, std::string_view value, uint32_t min, uint32_t max) {
    const auto n = parse_number(value, max);
    if (!n || *n < min) {
        return false;
    }
    field = static_cast<T>(*n);
    return true;
}

bool set_duration(uint32_t& field, std::string_view value) {
    const auto ms = parse_duration(value);
    if (ms) {
        field = *ms;
    }
    return ms.has_value();
}

constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMax16 = std::numeric_limits<uint16_t>::max();
constexpr char kUsageSeparator = ':';

// A 16-bit ID other than 0 (0 stands for the default).
bool set_optional_id(uint16_t& field, std::string_view value) {
    // 0 is refused because the configuration reads a vendorId of 0 as the headsets' own vendor ID.
    const auto n = parse_number(value, kMax16);
    if (!n || *n == 0) {
        return false;
    }
    field = static_cast<uint16_t>(*n);
    return true;
}

// "PAGE:USAGE", each 16 bits.
bool parse_usage(std::string_view value, uint16_t& page, uint16_t& usage) {
    // Splits at the first colon, and neither field is assigned unless both halves parse.
    // "0xFF00:1" sets page 0xFF00 and usage 1, while "0xFF00:" or "0xFF00:1:2" leave both
    // unchanged.
    const size_t colon = value.find(kUsageSeparator);
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto p = parse_number(value.substr(0, colon), kMax16);
    const auto u = parse_number(value.substr(colon + 1), kMax16);
    if (!p || !u) {
        return false;
    }
    page = static_cast<uint16_t>(*p);
    usage = static_cast<uint16_t>(*u);
    return true;
}

// The kernel keeps 64 bytes of each, terminator included.
constexpr size_t kMaxLabel = 63;

// An empty value is stored as "", which the configuration reads as no serial or port, unlike
// leaving the field unset.
bool set_label(std::optional<std::string>& field, std::string_view value) {
    if (value.size() > kMaxLabel) {
        return false;
    }
    field = std::string(value);
    return true;
}

// Lookup is by exact name, and the help text lists the knobs in this order. Each entry whose value
// is nullptr is a plain flag that only switches a field.
const Knob kKnobs[] = {
    {"version", "V",
     [](Config& c, std::string_view v) {
         const auto version = sim_parse_version(std::string(v));
         if (version) {
             c.version = *version;
         }
         return version.has_value();
     },
     "firmware version reported, e.g. 1.2build5, 1.2rc9build5, 1.2.9build5, 1.2"},
    {"name", "TEXT",
     [](Config& c, std::string_view v) {
         c.modelName = std::string(v);
         return true;
     },
     "model name reported (default: the product's model name and \" v1.0\")"},
    {"empty-name", nullptr,
     [](Config& c, std::string_view) {
         c.modelName.clear();
         return true;
     },
     "report an empty model name"},
    {"language", "N",
     [](Config& c, std::string_view v) { return set_number(c.language, v, kMaxByte); },
     "voice-prompt language ID (0-255)"},
    {"address", "HEX12",
     [](Config& c, std::string_view v) { return parse_address(v, c.btAddress); },
     "Bluetooth address, 12 hex digits"},
    {"vendor", "ID", [](Config& c, std::string_view v) { return set_optional_id(c.vendorId, v); },
     "USB vendor ID (default: the headsets')"},
    {"usage", "PAGE:USAGE",
     [](Config& c, std::string_view v) { return parse_usage(v, c.usagePage, c.usage); },
     "usage page and usage of the top-level collection (default: 0xFF00:1)"},
    {"keyboard", nullptr,
     [](Config& c, std::string_view) {
         c.keyboard = true;
         return true;
     },
     "present a boot keyboard's usage and report descriptor instead of the headset's"},
    {"serial", "TEXT", [](Config& c, std::string_view v) { return set_label(c.serial, v); },
     "serial number it is enumerated with (HID_UNIQ); empty for none (default: one of its own)"},
    {"port", "TEXT", [](Config& c, std::string_view v) { return set_label(c.port, v); },
     "USB port path it is enumerated with (HID_PHYS); empty for none (default: one of its own)"},
    {"restart", "TIME", [](Config& c, std::string_view v) { return set_duration(c.restartMs, v); },
     "time off the bus after apply or mode change (e.g. 3s, 800ms)"},
    {"never-return", nullptr,
     [](Config& c, std::string_view) {
         c.neverReturn = true;
         return true;
     },
     "stay off the bus after a restart"},
    {"old-version", nullptr,
     [](Config& c, std::string_view) {
         c.returnOldVersion = true;
         return true;
     },
     "keep the old version after installing an image"},
    {"result", "N",
     [](Config& c, std::string_view v) { return set_number(c.resultByte, v, kMaxByte); },
     "update result byte reported (1 = success)"},
    {"reject", "CODE",
     [](Config& c, std::string_view v) { return set_optional(c.rejectCommand, v, 0, kMaxByte); },
     "answer this command code with a failure status (e.g. 0x08)"},
    {"silent", "CODE",
     [](Config& c, std::string_view v) { return set_optional(c.silentCommand, v, 0, kMaxByte); },
     "never answer this command code"},
    {"busy", "N",
     [](Config& c, std::string_view v) { return set_number(c.busyReplies, v, kMax32); },
     "busy replies before every final reply"},
    {"latency", "TIME", [](Config& c, std::string_view v) { return set_duration(c.latencyMs, v); },
     "delay of every reply (e.g. 20ms, 1s)"},
    {"silent-block", "K",
     [](Config& c, std::string_view v) { return set_optional(c.silentBlock, v, 1, kMax32); },
     "never acknowledge data block K (counted from 1)"},
    {"remove-at-block", "K",
     [](Config& c, std::string_view v) { return set_optional(c.removeAtBlock, v, 1, kMax32); },
     "leave the bus on receiving data block K (counted from 1)"},
    {"no-input-size", nullptr,
     [](Config& c, std::string_view) {
         c.noInputReportSize = true;
         return true;
     },
     "enumerate without a largest input report size"},
    {"noise", "N",
     [](Config& c, std::string_view v) { return set_number(c.noiseReports, v, kMax32); },
     "non-reply reports sent before every reply"},
    {"burst", "N",
     [](Config& c, std::string_view v) { return set_number(c.burstReplies, v, kMax32); },
     "stale replies sent before every final reply"},
    {"short-version", nullptr,
     [](Config& c, std::string_view) {
         c.shortVersionReply = true;
         return true;
     },
     "send a version reply of 7 bytes"},
    {"name-units", "N",
     [](Config& c, std::string_view v) { return set_optional(c.nameUnits, v, 0, kMaxByte); },
     "unit count of the model-name attribute (0-255)"},
    {"language-units", "N",
     [](Config& c, std::string_view v) { return set_optional(c.languageUnits, v, 0, kMaxByte); },
     "unit count of the language attribute (0-255)"},
};

const Knob* find_knob(std::string_view name) {
    for (const Knob& knob : kKnobs) {
        if (name == knob.name) {
            return &knob;
        }
    }
    return nullptr;
}

// Only the first '=' splits the item, so the value may itself contain '='. An empty item, as from
// a trailing or doubled comma, has an empty name and is reported as unknown. Both errors quote the
// whole item.
std::optional<VirtualHeadsetOptionsError> apply_item(Config& config, std::string_view item) {
    const size_t assign = item.find(kAssign);
    const std::string_view name = item.substr(0, assign);
    const Knob* knob = find_knob(name);
    if (knob == nullptr) {
        return VirtualHeadsetOptionsError{"unknown virtual headset option \"" + std::string(item) +
                                          "\""};
    }
    const bool hasValue = assign != std::string_view::npos;
    const std::string_view value = hasValue ? item.substr(assign + 1) : std::string_view{};
    if (hasValue != (knob->value != nullptr) || !knob->apply(config, value)) {
        return VirtualHeadsetOptionsError{"bad value in virtual headset option \"" +
                                          std::string(item) + "\""};
    }
    return std::nullopt;
}

// A registered product gets its registry model name plus " v1.0"; any other product keeps
// fallback, the configuration's own default.
std::string default_model_name(uint16_t product_id, const std::string& fallback) {
    const product_entry* entry = device_registry_lookup(product_id);
    return entry != nullptr ? std::string(entry->model_name) + kDefaultNameSuffix : fallback;
}

}  // namespace

std::variant<VirtualHeadsetConfig, VirtualHeadsetOptionsError> parseVirtualHeadsetOptions(
    const std::string& description) {
    const std::vector<std::string_view> items = split(description);
    const std::string_view product = items.front();
    // The product ID must be hexadecimal with a 0x prefix. A decimal "13136" is refused, as are 0
    // and values above 0xFFFF. parse_number sees the prefix again and strips it itself.
    const bool hex = product.starts_with("0x") || product.starts_with("0X");
    const auto id = hex ? parse_number(product, kMaxProductId) : std::nullopt;
    if (!id || *id == 0) {
        return VirtualHeadsetOptionsError{"bad product ID \"" + std::string(product) +
                                          "\" in virtual headset description"};
    }
    Config config;
    config.productId = static_cast<uint16_t>(*id);
    // The default name is set before the items run, so a name or empty-name item overrides it.
    config.modelName = default_model_name(config.productId, config.modelName);
    // Items apply left to right, and a later one overwrites an earlier one: "0x3350,busy=1,busy=3"
    // leaves busyReplies at 3. The first failing item ends parsing with its error.
    for (size_t i = 1; i < items.size(); ++i) {
        if (auto error = apply_item(config, items[i])) {
            return *error;
        }
    }
    return config;
}

std::string virtualHeadsetOptionsHelp() {
    std::string help;
    for (const Knob& knob : kKnobs) {
        std::string usage = std::string("  ") + knob.name;
        if (knob.value != nullptr) {
            usage += std::string("=") + knob.value;
        }
        // Pads the usage column to 21 characters plus at least one space. "  version=V" (11
        // characters) gets 11 spaces, and a usage of 21 or more characters gets just one.
        usage.resize(std::max<size_t>(usage.size() + 1, 22), ' ');
        help += usage + knob.help + "\n";
    }
    return help;
}
