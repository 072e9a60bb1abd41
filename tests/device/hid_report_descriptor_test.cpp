#include "device/hid_report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

// The headsets: vendor page 0xFF00, usage 1; request out as report 1 (1022 bytes after the
// ID), replies in as report 2 (63 bytes after the ID).
const Bytes kHeadset = {
    0x06, 0x00, 0xFF,  // Usage Page (0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x96, 0xFE, 0x03,  //   Report Count (1022)
    0x09, 0x01,        //   Usage (1)
    0x91, 0x02,        //   Output (Data, Var, Abs)
    0x85, 0x02,        //   Report ID (2)
    0x09, 0x01,        //   Usage (1)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x81, 0x02,        //   Input (Data, Var, Abs)
    0xC0,              // End Collection
};

// Boot keyboard: modifiers, reserved byte, LED output, six key codes. No report IDs.
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // Generic Desktop, Keyboard, Application
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  //   Key codes 0xE0..0xE7
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  // 8 x 1 bit in
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,                          // 1 x 8 bits in (constant)
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02,  // LEDs out
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,                                      // LED padding
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,                          // 6 x 8 bits
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,                          //   in
    0xC0,
};

// Mouse (report 1: 3 buttons + 5 bits padding + X, Y, wheel) in a physical collection, then
// a consumer control (report 2: one 16-bit usage).
const Bytes kMouseAndConsumer = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01,              // Mouse, Application, ID 1
    0x09, 0x01, 0xA1, 0x00,                                      //   Pointer, Physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03,                          //     Buttons 1..3
    0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  //     3 x 1 bit
    0x95, 0x01, 0x75, 0x05, 0x81, 0x03,                          //     padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38,              //     X, Y, Wheel
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06,  //     3 x 8 bits
    0xC0, 0xC0,                                                  //   End, End
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02,              // Consumer Control, ID 2
    0x19, 0x00, 0x2A, 0x3C, 0x02, 0x15, 0x00, 0x26, 0x3C, 0x02,  //   usages 0..0x23C
    0x95, 0x01, 0x75, 0x10, 0x81, 0x00,                          //   1 x 16 bits
    0xC0,
};

struct GoodCase {
    const char* name;
    Bytes descriptor;
    Pairs pairs;
    int32_t max_input;
};

// Copies into an allocation of exactly the descriptor's size, so a read past the end is
// caught by the address sanitizer.
int parse(const Bytes& bytes, hid_descriptor_summary* out) {
    auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return hid_parse_report_descriptor(copy.get(), bytes.size(), out);
}

Pairs pairs_of(const hid_descriptor_summary& s) {
    Pairs pairs;
    for (size_t i = 0; i < s.usage_pair_count; ++i) {
        pairs.emplace_back(s.usage_pairs[i].usage_page, s.usage_pairs[i].usage);
    }
    return pairs;
}

Bytes repeat(const Bytes& piece, size_t times, Bytes out = {}) {
    for (size_t i = 0; i < times; ++i) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

TEST(HidReportDescriptor, SummarisesWellFormedDescriptors) {
    const Pairs kept_pairs(HID_MAX_USAGE_PAIRS, {0x01, 0x06});
    const GoodCase cases[] = {
        {"headset", kHeadset, {{0xFF00, 1}}, 64},
        {"boot keyboard", kBootKeyboard, {{0x01, 0x06}}, 8},
        {"mouse and consumer control", kMouseAndConsumer, {{0x01, 0x02}, {0x0C, 0x01}}, 5},
        {"empty", {}, {}, 0},
        {"extended usage carries its page",
         {0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01, 0xC0},
         {{0xFF00, 1}},
         0},
        {"usage page after the usage", {0x09, 0x06, 0x05, 0x01, 0xA1, 0x01, 0xC0}, {{1, 6}}, 0},
        {"usage minimum names the collection",
         {0x05, 0x01, 0x19, 0x02, 0x29, 0x03, 0xA1, 0x01, 0xC0},
         {{1, 2}},
         0},
        {"locals cleared by a main item",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0, 0xA1, 0x01, 0xC0},
         {{1, 2}, {0, 0}},
         0},
        {"long item skipped",
         {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0},
         {{1, 6}},
         0},
        {"pop restores page and report size",
         {0x05, 0x01, 0x75, 0x08, 0x95, 0x02, 0xA4, 0x05, 0x0C, 0x75, 0x10, 0x09,
          0x01, 0xA1, 0x01, 0xC0, 0xB4, 0x09, 0x02, 0xA1, 0x01, 0x81, 0x02, 0xC0},
         {{0x0C, 1}, {1, 2}},
         2},
        {"odd bits round up", {0x75, 0x03, 0x95, 0x01, 0x81, 0x02}, {}, 1},
        {"inputs add up per report ID",
         {0x85, 0x07, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x85, 0x08,
          0x95, 0x05, 0x81, 0x02, 0x85, 0x07, 0x95, 0x02, 0x81, 0x02},
         {},
         7},
        {"output and feature are not input",
         {0x75, 0x08, 0x96, 0x00, 0x04, 0x91, 0x02, 0xB1, 0x02},
         {},
         0},
        {"huge sizes saturate",
         {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02},
         {},
         INT32_MAX},
        {"pairs beyond the limit are dropped",
         repeat({0x09, 0x06, 0xA1, 0x01, 0xC0}, HID_MAX_USAGE_PAIRS + 1, {0x05, 0x01}), kept_pairs,
         0},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        hid_descriptor_summary s;
        ASSERT_EQ(parse(c.descriptor, &s), 0);
        EXPECT_EQ(pairs_of(s), c.pairs);
        EXPECT_EQ(s.max_input_report_size, c.max_input);
    }
}

TEST(HidReportDescriptor, RejectsMalformedDescriptors) {
    const struct {
        const char* name;
        Bytes descriptor;
    } cases[] = {
        {"short item missing its byte", {0x05}},
        {"short item missing one of two bytes", {0x06, 0x00}},
        {"short item missing one of four bytes", {0x27, 0x01, 0x02, 0x03}},
        {"long item without header", {0xFE}},
        {"long item without tag", {0xFE, 0x02}},
        {"long item missing data", {0xFE, 0x05, 0x10, 0x01, 0x02}},
        {"end collection without collection", {0xC0}},
        {"one end collection too many", {0xA1, 0x01, 0xC0, 0xC0}},
        {"collection never ended", {0x09, 0x01, 0xA1, 0x01}},
        {"pop without push", {0xB4}},
        {"push too deep", repeat({0xA4}, 64)},
        {"report ID 0", {0x85, 0x00}},
        {"report ID above 255", {0x86, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hid_descriptor_summary s;
        EXPECT_EQ(parse(c.descriptor, &s), -1);
        EXPECT_EQ(s.usage_pair_count, 0u);
        EXPECT_EQ(s.max_input_report_size, 0);
    }
    EXPECT_EQ(hid_parse_report_descriptor(kHeadset.data(), kHeadset.size(), nullptr), -1);
    hid_descriptor_summary s;
    EXPECT_EQ(hid_parse_report_descriptor(nullptr, 1, &s), -1);
}

// A cut inside an item or inside an open collection is refused; the few cuts that end
// between items outside every collection leave a descriptor of its own. No cut reads past
// its end.
TEST(HidReportDescriptor, TruncationIsRefusedWithoutOverread) {
    const struct {
        const Bytes* full;
        std::set<size_t> complete_prefixes;
    } cases[] = {
        {&kHeadset, {3, 5}},
        {&kBootKeyboard, {2, 4}},
        {&kMouseAndConsumer, {2, 4, 54, 56, 58}},
    };
    for (const auto& c : cases) {
        for (size_t length = 1; length < c.full->size(); ++length) {
            SCOPED_TRACE(length);
            hid_descriptor_summary s;
            const int expected = c.complete_prefixes.count(length) != 0 ? 0 : -1;
            EXPECT_EQ(parse(Bytes(c.full->begin(), c.full->begin() + length), &s), expected);
        }
    }
}

}  // namespace
