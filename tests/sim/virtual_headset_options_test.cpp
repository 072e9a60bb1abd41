/*
 * Tests parseVirtualHeadsetOptions, which turns a comma-separated description (a hex product id,
 * then key=value items and bare flags) into a VirtualHeadsetConfig or an error that names the bad
 * item. Good cases start from a default configuration, apply a lambda with the expected changes
 * and compare the describe() text of both, so every field is checked. Bad cases only require the
 * error message to contain the offending item, an empty item being named as two quote marks.
 */
#include "sim/virtual_headset_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// Prints "-" when unset, so an unset optional differs from one set to 0, as with language-units=0.
std::string optional_text(const auto& value) {
    return value ? std::to_string(*value) : std::string("-");
}

// Every field, so a knob that lands in the wrong field shows up in the diff.
std::string describe(const VirtualHeadsetConfig& c) {
    // Ids and usages print in hex, counts in decimal; uint8_t fields are cast to int so they print
    // as numbers, not characters.
    std::ostringstream out;
    out << std::hex << "product=" << c.productId << " vendor=" << c.vendorId << std::dec
        << " version=" << sim_format_version(c.version) << " address=";
    for (uint8_t b : c.btAddress) {
        out << int(b) << ':';
    }
    out << " name='" << c.modelName << "' language=" << int(c.language)
        << " restart=" << c.restartMs << " reject=" << optional_text(c.rejectCommand)
        << " busy=" << c.busyReplies << " latency=" << c.latencyMs
        << " silent=" << optional_text(c.silentCommand)
        << " silentBlock=" << optional_text(c.silentBlock)
        << " removeAtBlock=" << optional_text(c.removeAtBlock) << " neverReturn=" << c.neverReturn
        << " oldVersion=" << c.returnOldVersion << " result=" << int(c.resultByte)
        << " noInputSize=" << c.noInputReportSize << " noise=" << c.noiseReports
        << " burst=" << c.burstReplies << " shortVersion=" << c.shortVersionReply
        << " nameUnits=" << optional_text(c.nameUnits)
        << " languageUnits=" << optional_text(c.languageUnits) << std::hex
        << " usage=" << c.usagePage << ':' << c.usage << " keyboard=" << c.keyboard;
    return out.str();
}

struct GoodCase {
    const char* description;
    // Turns the defaults of product 0x3350 into the expected configuration.
    std::function<void(VirtualHeadsetConfig&)> expect;
};

TEST(VirtualHeadsetOptions, ParsesEachKnobIntoItsField) {
    const GoodCase cases[] = {
        {"0x3350", [](auto& c) { c.modelName = "VX-E v1.0"; }},
        {"0X5412",
         [](auto& c) {
             c.productId = 0x5412;
             c.modelName = "VX-B v1.0";
         }},
        {"0x3350,version=1.1.0build4",
         [](auto& c) {
             // Per these two cases, a plain release gives 2 in the third field and 0 in the
             // fourth, while rc4 gives 1 and 4.
             c.version = {1, 1, 2, 0, 4};
         }},
        {"0x3350,version=v2.3rc4build5",
         [](auto& c) {
             c.version = {2, 3, 1, 4, 5};
         }},
        {"0x3350,name=Foo v2,language=7,address=001a7DAABBCC",
         [](auto& c) {
             c.modelName = "Foo v2";
             c.language = 7;
             const uint8_t address[6] = {0x00, 0x1A, 0x7D, 0xAA, 0xBB, 0xCC};
             // Twelve hex digits in either case become the six address bytes in order.
             std::copy(std::begin(address), std::end(address), c.btAddress);
         }},
        {"0x3350,restart=3s,latency=20ms",
         [](auto& c) {
             // Durations take s or ms suffixes; a bare number is milliseconds, as restart=800
             // shows.
             c.restartMs = 3000;
             c.latencyMs = 20;
         }},
        {"0x3350,restart=800,latency=2s",
         [](auto& c) {
             c.restartMs = 800;
             c.latencyMs = 2000;
         }},
        {"0x3350,reject=0x08,silent=11,busy=2,noise=3,burst=9",
         [](auto& c) {
             c.rejectCommand = 0x08;
             c.silentCommand = 11;
             c.busyReplies = 2;
             c.noiseReports = 3;
             c.burstReplies = 9;
         }},
        {"0x3350,silent-block=5,remove-at-block=7,never-return,old-version,result=0",
         [](auto& c) {
             c.silentBlock = 5;
             c.removeAtBlock = 7;
             c.neverReturn = true;
             c.returnOldVersion = true;
             c.resultByte = 0;
         }},
        {"0x3350,no-input-size,short-version,name-units=40,language-units=0",
         [](auto& c) {
             c.noInputReportSize = true;
             c.shortVersionReply = true;
             c.nameUnits = 40;
             c.languageUnits = 0;
         }},
        {"0x3350,vendor=0x046D,usage=0x1:6,keyboard",
         [](auto& c) {
             c.vendorId = 0x046D;
             c.usagePage = 0x0001;
             c.usage = 6;
             c.keyboard = true;
         }},
        // Later items win.
        {"0x3350,name=A,empty-name,busy=1,busy=4",
         [](auto& c) {
             // empty-name after name=A leaves the name empty, and busy=4 replaces busy=1.
             c.modelName = "";
             c.busyReplies = 4;
         }},
    };
    for (const GoodCase& tc : cases) {
        SCOPED_TRACE(tc.description);
        const auto parsed = parseVirtualHeadsetOptions(tc.description);
        ASSERT_TRUE(std::holds_alternative<VirtualHeadsetConfig>(parsed))
            << std::get<VirtualHeadsetOptionsError>(parsed).message;
        // A default configuration has no model name of its own, so even the plain "0x3350" case
        // expects the parser to set it from the product id.
        VirtualHeadsetConfig expected;
        tc.expect(expected);
        EXPECT_EQ(describe(std::get<VirtualHeadsetConfig>(parsed)), describe(expected));
    }
}

// The cases cover a product id without 0x, zero or above 16 bits, non-hex digits, unknown keys,
// empty items, values out of a byte's range, a zero block, a flag given a value, a key missing its
// value, usage without its second half, and an address that is not exactly twelve hex digits.
TEST(VirtualHeadsetOptions, RejectsBadDescriptionsNamingTheItem) {
    const struct {
        const char* description;
        const char* named;
    } cases[] = {
        {"", "\"\""},
        {"3350", "3350"},
        {"0x", "0x"},
        {"0x0", "0x0"},
        {"0x10000", "0x10000"},
        {"0x33G0", "0x33G0"},
        {"0x3350,colour=red", "colour=red"},
        {"0x3350,,busy=1", "\"\""},
        {"0x3350,version=banana", "version=banana"},
        {"0x3350,restart=3h", "restart=3h"},
        {"0x3350,restart=s", "restart=s"},
        {"0x3350,latency=99999999999", "latency=99999999999"},
        {"0x3350,busy=-1", "busy=-1"},
        {"0x3350,language=256", "language=256"},
        {"0x3350,reject=0x100", "reject=0x100"},
        {"0x3350,silent-block=0", "silent-block=0"},
        {"0x3350,name-units=256", "name-units=256"},
        {"0x3350,never-return=1", "never-return=1"},
        {"0x3350,vendor=0", "vendor=0"},
        {"0x3350,vendor=0x10000", "vendor=0x10000"},
        {"0x3350,usage=0xFF00", "usage=0xFF00"},
        {"0x3350,usage=0xFF00:0x10000", "usage=0xFF00:0x10000"},
        {"0x3350,language", "language"},
        {"0x3350,address=0011223344", "address=0011223344"},
        {"0x3350,address=00112233445G", "address=00112233445G"},
        {"0x3350,address=+01122334455", "address=+01122334455"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.description);
        const auto parsed = parseVirtualHeadsetOptions(tc.description);
        ASSERT_TRUE(std::holds_alternative<VirtualHeadsetOptionsError>(parsed));
        // Only containment is checked, so the message may word the problem freely as long as it
        // quotes the item.
        EXPECT_NE(std::get<VirtualHeadsetOptionsError>(parsed).message.find(tc.named),
                  std::string::npos)
            << std::get<VirtualHeadsetOptionsError>(parsed).message;
    }
}

}  // namespace
