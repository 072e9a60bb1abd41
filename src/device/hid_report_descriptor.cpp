/*
 * Walks the descriptor one item at a time: next_item decodes each prefix and its data, and
 * apply_item feeds it to one Parser. Global items set page, size, count and report ID, with Push
 * and Pop; local items keep the first usage, which the next main item consumes. Outermost
 * Collections append usage pairs, Input items add bits under their report ID, and the largest
 * total becomes a byte size.
 */
#include "device/hid_report_descriptor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// Item prefix: bits 0-1 data size code (0, 1, 2, 4 bytes), bits 2-3 type, bits 4-7 tag.
constexpr uint8_t kSizeMask = 0x03;
constexpr uint8_t kTypeShift = 2;
constexpr uint8_t kTypeMask = 0x03;
constexpr uint8_t kTagShift = 4;
// Indexed by the size code, so code 3 means four data bytes, not three.
constexpr size_t kDataSizes[] = {0, 1, 2, 4};

// Long item: 0xFE, data size, long tag, data. Carries nothing we need.
constexpr uint8_t kLongItemPrefix = 0xFE;
// Prefix, data size byte and long tag byte come before the data.
constexpr size_t kLongItemHeaderSize = 3;

enum ItemType : uint8_t { kTypeMain = 0, kTypeGlobal = 1, kTypeLocal = 2, kTypeReserved = 3 };

enum MainTag : uint8_t {
    kMainInput = 0x8,
    kMainOutput = 0x9,
    kMainCollection = 0xA,
    kMainFeature = 0xB,
    kMainEndCollection = 0xC,
};

enum GlobalTag : uint8_t {
    kGlobalUsagePage = 0x0,
    kGlobalReportSize = 0x7,
    kGlobalReportId = 0x8,
    kGlobalReportCount = 0x9,
    kGlobalPush = 0xA,
    kGlobalPop = 0xB,
};

enum LocalTag : uint8_t { kLocalUsage = 0x0, kLocalUsageMinimum = 0x1 };

// A 4-byte usage is extended: its high 16 bits are the usage page.
constexpr size_t kExtendedUsageSize = 4;
constexpr unsigned kUsagePageShift = 16;
constexpr uint32_t kUsageIdMask = 0xFFFF;

// Report IDs are one byte; 0 is reserved.
constexpr uint32_t kMaxReportId = 0xFF;
// Slot 0 collects Input bits declared before any Report ID item.
constexpr size_t kReportIdSlots = kMaxReportId + 1;
// Deeper than any real device needs; bounds the global stack.
constexpr size_t kGlobalStackDepth = 8;
// Report bit totals saturate here, far above anything a device sends and far below
// overflow of the 64-bit sum.
constexpr uint64_t kMaxReportBits = uint64_t{1} << 40;
constexpr uint64_t kBitsPerByte = 8;

struct GlobalState {
    uint32_t usage_page = 0;
    uint32_t report_size = 0;
    uint32_t report_count = 0;
    uint32_t report_id = 0;
};

struct LocalState {
    bool has_usage = false;
    bool extended = false;
    uint32_t usage = 0;
};

struct Item {
    uint8_t type;
    uint8_t tag;
    size_t size;
    uint32_t data;
};

struct Parser {
    GlobalState global;
    // Saved global states for Push and Pop; stack_size counts the used entries.
    std::array<GlobalState, kGlobalStackDepth> stack{};
    size_t stack_size = 0;
    LocalState local;
    size_t depth = 0;
    bool uses_report_ids = false;
    // Input bit totals per report ID, each saturating at kMaxReportBits.
    std::array<uint64_t, kReportIdSlots> input_bits{};
    hid_descriptor_summary* out;
};

uint32_t read_le(const uint8_t* p, size_t size) {
    uint32_t value = 0;
    for (size_t i = size; i > 0; --i) {
        value = (value << 8) | p[i - 1];
    }
    return value;
}

// Decodes the item at `pos`; returns its total length, or 0 when it runs past the end.
// Long items come back as reserved items, which no rule acts on.
size_t next_item(const uint8_t* data, size_t length, size_t pos, Item* item) {
    const uint8_t prefix = data[pos];
    // Bytes after the prefix; the caller keeps pos below length, so this never wraps.
    const size_t left = length - pos - 1;
    if (prefix == kLongItemPrefix) {
        // Needs the size and tag bytes, then that many data bytes: with left 2 and a data size of
        // 3 the item is truncated.
        if (left < kLongItemHeaderSize - 1 || left - (kLongItemHeaderSize - 1) < data[pos + 1]) {
            return 0;
        }
        *item = Item{kTypeReserved, 0, 0, 0};
        return kLongItemHeaderSize + data[pos + 1];
    }
    // Prefix 0x05 has size code 1, type 1 (global) and tag 0: a one-byte Usage Page.
    const size_t size = kDataSizes[prefix & kSizeMask];
    if (left < size) {
        return 0;
    }
    *item = Item{static_cast<uint8_t>((prefix >> kTypeShift) & kTypeMask),
                 static_cast<uint8_t>(prefix >> kTagShift), size, read_le(data + pos + 1, size)};
    return 1 + size;
}

void add_input(Parser& p) {
    // Both factors are 32-bit, so the 64-bit product cannot overflow.
    const uint64_t bits = uint64_t{p.global.report_size} * p.global.report_count;
    uint64_t& total = p.input_bits[p.global.report_id];
    // Clamping both the addend and the total to 2^40 keeps the sum far from wrapping.
    total = std::min(kMaxReportBits, total + std::min(bits, kMaxReportBits));
}

void add_top_level_collection(Parser& p) {
    hid_descriptor_summary* out = p.out;
    // Collections past the limit are not recorded; main_item still counts their depth.
    if (out->usage_pair_count >= HID_MAX_USAGE_PAIRS) {
        return;
    }
    // Without a usage the collection's usage is 0 on page 0, as the kernel reads it.
    uint32_t page = 0;
    if (p.local.has_usage) {
        // A four-byte usage 0xFF000001 yields page 0xFF00 and usage 1, ignoring the global page.
        page = p.local.extended ? p.local.usage >> kUsagePageShift : p.global.usage_page;
    }
    out->usage_pairs[out->usage_pair_count++] = hid_usage_pair{
        static_cast<uint16_t>(page), static_cast<uint16_t>(p.local.usage & kUsageIdMask)};
}

int main_item(Parser& p, const Item& item) {
    switch (item.tag) {
        case kMainInput:
            add_input(p);
            break;
        case kMainCollection:
            // Only outermost collections count as top-level; nested ones just deepen.
            if (p.depth == 0) {
                add_top_level_collection(p);
            }
            ++p.depth;
            break;
        case kMainEndCollection:
            if (p.depth == 0) {
                return -1;
            }
            --p.depth;
            break;
        default:
            break;
    }
    // Every main item, whatever its tag, ends the scope of the local items before it.
    p.local = LocalState{};
    return 0;
}

int global_item(Parser& p, const Item& item) {
    switch (item.tag) {
        case kGlobalUsagePage:
            p.global.usage_page = item.data;
            break;
        case kGlobalReportSize:
            p.global.report_size = item.data;
            break;
        case kGlobalReportCount:
            p.global.report_count = item.data;
            break;
        case kGlobalReportId:
            // Report ID 0 and values above one byte are rejected as malformed.
            if (item.data == 0 || item.data > kMaxReportId) {
                return -1;
            }
            p.global.report_id = item.data;
            p.uses_report_ids = true;
            break;
        case kGlobalPush:
            // A ninth Push without a Pop fails rather than overflowing the fixed stack.
            if (p.stack_size == kGlobalStackDepth) {
                return -1;
            }
            p.stack[p.stack_size++] = p.global;
            break;
        case kGlobalPop:
            if (p.stack_size == 0) {
                return -1;
            }
            p.global = p.stack[--p.stack_size];
            break;
        default:
            break;
    }
    return 0;
}

// Only the first usage (or usage minimum) matters: it names the collection that follows.
void local_item(Parser& p, const Item& item) {
    if ((item.tag != kLocalUsage && item.tag != kLocalUsageMinimum) || p.local.has_usage) {
        return;
    }
    // Four data bytes mark an extended usage whose high half carries its own page.
    p.local = LocalState{true, item.size == kExtendedUsageSize, item.data};
}

int apply_item(Parser& p, const Item& item) {
    switch (item.type) {
        case kTypeMain:
            return main_item(p, item);
        case kTypeGlobal:
            return global_item(p, item);
        case kTypeLocal:
            local_item(p, item);
            return 0;
        default:
            return 0;
    }
}

int32_t largest_input_report(const Parser& p) {
    // The largest total over every report ID, slot 0 included.
    const uint64_t bits = *std::max_element(p.input_bits.begin(), p.input_bits.end());
    if (bits == 0) {
        return 0;
    }
    // Rounds bits up to bytes and adds the ID byte: 8-bit fields counted 63 times under a report
    // ID give 504 bits, 63 bytes, 64 in all.
    const uint64_t bytes = (bits + kBitsPerByte - 1) / kBitsPerByte + (p.uses_report_ids ? 1 : 0);
    return static_cast<int32_t>(
        std::min<uint64_t>(bytes, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

int hid_parse_report_descriptor(const uint8_t* data, size_t length, hid_descriptor_summary* out) {
    if (out == nullptr) {
        return -1;
    }
    std::memset(out, 0, sizeof(*out));
    // Null data with length 0 is an empty descriptor: success with an all-zero summary.
    if (data == nullptr && length > 0) {
        return -1;
    }
    Parser p;
    p.out = out;
    for (size_t pos = 0; pos < length;) {
        Item item;
        const size_t used = next_item(data, length, pos, &item);
        // A truncated or rejected item wipes anything already recorded.
        if (used == 0 || apply_item(p, item) != 0) {
            std::memset(out, 0, sizeof(*out));
            return -1;
        }
        pos += used;
    }
    // Collections left open at the end make the descriptor malformed.
    if (p.depth != 0) {
        std::memset(out, 0, sizeof(*out));
        return -1;
    }
    out->max_input_report_size = largest_input_report(p);
    return 0;
}
