/*
 * Exercises the device command layer against a simulated bus, where a VirtualHeadset constructed
 * in a test is what the device calls then find. The first tests read only the product table and
 * registry: product info, each family's command slots, and per-product flags. The fixture tests
 * then cover argument checks, reading model name and firmware version, and firmware installation,
 * including the outcome record that device_last_update_outcome keeps after each update. Update
 * tests redirect the device console to a sink so progress output stays out of the test log, and
 * restore it afterwards.
 */
#include "device/device_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_console.h"
#include "device/device_products.h"
#include "device/device_registry.h"
#include "device/hid_transport.h"
#include "device/image_writer.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"
#include "sim/virtual_headset.h"

namespace {

// An unknown product expects empty model and base strings, not untouched buffers.
struct ProductInfoCase {
    uint16_t product;
    int32_t status;
    const char* model;
    const char* base;
};

// Buffers start as "stale" and profile as 7, so each case proves that both strings are written
// (cleared on an unknown product) and that profile is set to 0. For example, 0x3350 gives model
// VX-E with base VX-A.
TEST(ProductRegistryTest, ProductInfoComesFromTheRegistry) {
    const ProductInfoCase cases[] = {
        {0x5410, DEVICE_OK, "VX-A", "VX-A"},         {0x5412, DEVICE_OK, "VX-B", "VX-B"},
        {0x5414, DEVICE_OK, "VX-C", "VX-C"},         {0x5418, DEVICE_OK, "VX-D", "VX-D"},
        {0x3350, DEVICE_OK, "VX-E", "VX-A"},         {0x3360, DEVICE_OK, "VX-F", "VX-B"},
        {0x3370, DEVICE_OK, "VX-G", "VX-C"},         {0x1234, DEVICE_ERR_UNKNOWN_DEVICE, "", ""},
        {0x0000, DEVICE_ERR_UNKNOWN_DEVICE, "", ""},
    };
    for (const auto& c : cases) {
        char model[256] = "stale";
        char base[256] = "stale";
        int32_t profile = 7;
        EXPECT_EQ(
            device_get_product_info(c.product, model, sizeof model, base, sizeof base, &profile),
            c.status)
            << c.product;
        EXPECT_STREQ(model, c.model);
        EXPECT_STREQ(base, c.base);
        EXPECT_EQ(profile, 0);
    }
}

// A 3-byte model buffer turns "VX-E" into "VX" plus its terminator and still returns DEVICE_OK; a
// null model buffer, a zero size or a null profile pointer is rejected.
TEST(ProductRegistryTest, ProductInfoArguments) {
    char model[3];
    char base[256];
    int32_t profile = 0;
    ASSERT_EQ(device_get_product_info(0x3350, model, sizeof model, base, sizeof base, &profile),
              DEVICE_OK);
    EXPECT_STREQ(model, "VX");  // cut to the buffer, terminated
    EXPECT_EQ(device_get_product_info(0x3350, nullptr, 3, base, sizeof base, &profile),
              DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_get_product_info(0x3350, model, 0, base, sizeof base, &profile),
              DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_get_product_info(0x3350, model, 3, base, sizeof base, nullptr),
              DEVICE_ERR_INVALID_PARAM);
}

// The legacy row and the QCC row point at different tables; only the QCC table fills the model
// name slot, both fill firmware version and update, and neither fills language, matching the
// errors in UnsupportedOperationsByFamily.
TEST(ProductRegistryTest, FamiliesFillTheSlotsTheInterfaceUses) {
    const product_entry* legacy = device_registry_lookup(0x5410);
    const product_entry* qcc = device_registry_lookup(0x3350);
    ASSERT_TRUE(legacy && qcc);
    EXPECT_NE(legacy->commands, qcc->commands);
    EXPECT_EQ(device_table_get<SLOT_READ_MODEL_NAME>(*legacy->commands), nullptr);
    EXPECT_NE(device_table_get<SLOT_READ_MODEL_NAME>(*qcc->commands), nullptr);
    for (const auto* entry : {legacy, qcc}) {
        EXPECT_NE(device_table_get<SLOT_READ_FIRMWARE_VERSION>(*entry->commands), nullptr);
        EXPECT_NE(device_table_get<SLOT_UPDATE>(*entry->commands), nullptr);
        EXPECT_EQ(device_table_get<SLOT_READ_LANGUAGE>(*entry->commands), nullptr);
    }
}

// The registry is the served rows of the product table, in their order, and nothing else.
TEST(ProductRegistryTest, HoldsTheServedProductsInLookupOrder) {
    std::vector<uint16_t> registered;
    // The row list ends at a row whose product_id is 0, and every row before it must carry a
    // command table.
    for (const product_entry* row = device_registry_rows(); row->product_id != 0; ++row) {
        EXPECT_NE(row->commands, nullptr) << row->product_id;
        registered.push_back(row->product_id);
    }
    EXPECT_EQ(registered,
              (std::vector<uint16_t>{0x5410, 0x5412, 0x5414, 0x5418, 0x3350, 0x3360, 0x3370}));
}

// What each layer asks about a product comes from the product's one row.
TEST(ProductTableTest, EachFactComesFromTheProductsRow) {
    // Unregistered products can still be passed over by a headset search or raise a button prompt,
    // so these facts do not depend on having registry commands.
    const struct {
        uint16_t product;
        bool registered;
        bool formatOne;
        bool passedOver;  // by a search for any headset
        device_prompt_button prompt;
    } cases[] = {
        {0x5410, true, true, false, DEVICE_PROMPT_NONE},
        {0x5418, true, true, false, DEVICE_PROMPT_NONE},
        {0x3350, true, false, false, DEVICE_PROMPT_NONE},
        {0x3160, false, false, true, DEVICE_PROMPT_NONE},
        {0x6511, false, false, true, DEVICE_PROMPT_NONE},
        {0x5530, false, false, false, DEVICE_PROMPT_PHONE},
        {0x5520, false, false, false, DEVICE_PROMPT_MINUS},
        {0x6210, false, false, false, DEVICE_PROMPT_MINUS},
        {0x1234, false, false, false, DEVICE_PROMPT_NONE},
        {0x0000, false, false, false, DEVICE_PROMPT_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(device_registry_lookup(c.product) != nullptr, c.registered);
        EXPECT_EQ(device_product_has(c.product, DEVICE_PRODUCT_FORMAT_ONE_TOLERATED), c.formatOne);
        EXPECT_EQ(hid_is_excluded_product(c.product), c.passedOver);
        EXPECT_EQ(device_product_prompt(c.product), c.prompt);
        // device_product_prompts must be true exactly when device_product_prompt names a button.
        EXPECT_EQ(device_product_prompts(c.product), c.prompt != DEVICE_PROMPT_NONE);
    }
}

// Holds the simulated bus and clock for the whole test, so headsets created inside a test run
// against them.
class CommandInterfaceTest : public ::testing::Test {
  protected:
    SimulatedBus bus_;
    VirtualClock clock_;
};

// With no headset the output is zeroed as well as NOT_FOUND returned; a null out pointer gives
// INVALID_PARAM.
TEST_F(CommandInterfaceTest, FindProductId) {
    uint16_t product = 0xFFFF;
    EXPECT_EQ(device_find_product_id(&product), DEVICE_ERR_NOT_FOUND);
    EXPECT_EQ(product, 0);
    EXPECT_EQ(device_find_product_id(nullptr), DEVICE_ERR_INVALID_PARAM);
    // An unregistered product of the vendor is still reported.
    VirtualHeadset headset({.productId = 0x1A2B});
    EXPECT_EQ(device_find_product_id(&product), DEVICE_OK);
    EXPECT_EQ(product, 0x1A2B);
}

// No headset is attached here, so each status comes from the product table or argument checks
// without touching the bus; unknown products get UNKNOWN_DEVICE even for operations no family
// supports.
TEST_F(CommandInterfaceTest, UnsupportedOperationsByFamily) {
    char text[64];
    uint16_t language = 0;
    EXPECT_EQ(device_get_model_name(0x5410, text, sizeof text), DEVICE_ERR_UNSUPPORTED);
    EXPECT_EQ(device_get_language(0x5410, &language), DEVICE_ERR_UNSUPPORTED);
    EXPECT_EQ(device_get_language(0x3350, &language), DEVICE_ERR_UNSUPPORTED);
    EXPECT_EQ(device_set_language(0x5414, 3), DEVICE_ERR_UNSUPPORTED);
    EXPECT_EQ(device_get_language(0x3350, nullptr), DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_get_model_name(0x1234, text, sizeof text), DEVICE_ERR_UNKNOWN_DEVICE);
    EXPECT_EQ(device_get_firmware_version(0x1234, text, sizeof text), DEVICE_ERR_UNKNOWN_DEVICE);
    EXPECT_EQ(device_set_language(0x1234, 3), DEVICE_ERR_UNKNOWN_DEVICE);
    EXPECT_EQ(device_get_firmware_version(0x3350, text, 0), DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_get_model_name(0x3350, nullptr, 8), DEVICE_ERR_INVALID_PARAM);
}

// The headset stores "VX-F v1.0" yet the call returns "VX-F"; version {1, 2, 2, 9, 5} is reported
// as "v1.2.9build5".
TEST_F(CommandInterfaceTest, ReadsTheHeadset) {
    VirtualHeadset headset(
        {.productId = 0x3360, .version = {1, 2, 2, 9, 5}, .modelName = "VX-F v1.0"});
    char text[256];
    ASSERT_EQ(device_get_model_name(0x3360, text, sizeof text), DEVICE_OK);
    EXPECT_STREQ(text, "VX-F");
    ASSERT_EQ(device_get_firmware_version(0x3360, text, sizeof text), DEVICE_OK);
    EXPECT_STREQ(text, "v1.2.9build5");
    // A 5-byte buffer cuts the version to "v1.2" plus terminator and still returns DEVICE_OK.
    char small[5];
    ASSERT_EQ(device_get_firmware_version(0x3360, small, sizeof small), DEVICE_OK);
    EXPECT_STREQ(small, "v1.2");
}

// An empty model name counts as a read failure, and both failures leave an empty string rather
// than the old contents.
TEST_F(CommandInterfaceTest, EmptyOrFailedTextsClearTheBuffer) {
    VirtualHeadset headset({.productId = 0x3360, .modelName = ""});
    char text[256] = "stale";
    EXPECT_EQ(device_get_model_name(0x3360, text, sizeof text), DEVICE_ERR_READ);
    EXPECT_STREQ(text, "");
    headset.unplug();
    std::strcpy(text, "stale");
    EXPECT_EQ(device_get_firmware_version(0x3360, text, sizeof text), DEVICE_ERR_NOT_FOUND);
    EXPECT_STREQ(text, "");
}

// Counts calls to the prompt callback; it is a plain function pointer with a void context, so the
// count lives in a global.
int g_prompts = 0;
void count_prompt(bool, void*) {
    ++g_prompts;
}

// Each invalid source is an empty path with no data, a data pointer with size 0, or a size with no
// data; a one-byte image is well formed enough to reach the product checks, where it does not
// match 0x3350. No request reaching the headset shows every rejection happens before the bus is
// used.
TEST_F(CommandInterfaceTest, UpdateArgumentsAreCheckedFirst) {
    VirtualHeadset headset({.productId = 0x3350});
    const uint8_t byte = 0;
    const firmware_source empty_path{"", nullptr, 0};
    const firmware_source empty_memory{nullptr, &byte, 0};
    const firmware_source no_data{nullptr, nullptr, 4};
    const firmware_source one_byte{nullptr, &byte, 1};
    EXPECT_EQ(device_update_firmware(0x3350, nullptr, count_prompt, nullptr),
              DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_update_firmware(0x3350, &empty_path, count_prompt, nullptr),
              DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_update_firmware(0x3350, &empty_memory, count_prompt, nullptr),
              DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_update_firmware(0x3350, &no_data, count_prompt, nullptr),
              DEVICE_ERR_INVALID_PARAM);
    EXPECT_EQ(device_update_firmware(0x1234, &one_byte, count_prompt, nullptr),
              DEVICE_ERR_UNKNOWN_DEVICE);
    EXPECT_EQ(device_update_firmware(0x3350, &one_byte, count_prompt, nullptr),
              DEVICE_ERR_PRODUCT_MISMATCH);
    EXPECT_TRUE(headset.requests().empty());
    EXPECT_EQ(g_prompts, 0);  // no registered product prompts
}

// Beyond its status, an installation tells how far it got: whether the headset took the
// apply command (a later failure may still have left the new firmware on it) and whether the
// headset failed to come back from a restart.
TEST_F(CommandInterfaceTest, AnInstallationTellsWhetherItWasAppliedAndWhetherARestartWasLost) {
    // Installation prints progress through the device console; sending it to /dev/null keeps the
    // log quiet until the redirect is undone after the loop.
    FILE* sink = std::fopen("/dev/null", "w");
    device_console_redirect(sink, sink);
    struct Case {
        const char* name;
        uint16_t product;
        // Alters the headset's config before the headset exists, so each fault is in place from
        // the first request.
        void (*fault)(VirtualHeadsetConfig&);
        int32_t status;
        bool applied;
        bool restart_lost;
    };
    // applied reports whether the apply step was accepted: a rejected result after it still counts
    // as applied, while a legacy headset that never returns from its mode change is lost before
    // applying.
    const Case cases[] = {
        {"installed", 0x3350, [](auto&) {}, DEVICE_OK, true, false},
        {"apply rejected", 0x3350, [](auto& c) { c.rejectCommand = 0x08; }, DEVICE_ERR_UNSUPPORTED,
         false, false},
        {"result rejected", 0x3350, [](auto& c) { c.rejectCommand = 0x0A; }, DEVICE_ERR_UNSUPPORTED,
         true, false},
        // A stale reply of another command says nothing about the update: unreadable, not
        // a failure.
        {"stale result", 0x3350, [](auto& c) { c.burstReplies = 5; }, DEVICE_ERR_READ, true, false},
        {"result byte 0", 0x3350, [](auto& c) { c.resultByte = 0; }, DEVICE_ERR_UPDATE_FAILURE,
         true, false},
        {"no return after applying", 0x3350, [](auto& c) { c.neverReturn = true; },
         DEVICE_ERR_NOT_FOUND, true, true},
        {"legacy: no return from the mode change", 0x5410, [](auto& c) { c.neverReturn = true; },
         DEVICE_ERR_NOT_FOUND, false, true},
        {"legacy: result unanswered", 0x5410, [](auto& c) { c.silentCommand = 0x0A; },
         DEVICE_ERR_READ, true, false},
        {"legacy: stale result", 0x5410, [](auto& c) { c.burstReplies = 5; }, DEVICE_ERR_READ, true,
         false},
    };
    // The image has a 1500-byte firmware section and a 20-byte prompt section, with header {2,
    // product} so it matches the product under test.
    const std::vector<uint8_t> firmware(1500, 0x5A);
    const std::vector<uint8_t> prompts(20, 0xA5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh config per case keeps one case's fault out of the next.
        VirtualHeadsetConfig config{.productId = c.product};
        c.fault(config);
        VirtualHeadset headset(config);
        const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                                {prompts.data(), prompts.size()}};
        const std::vector<uint8_t> image = image_build({2, c.product}, sections, 2);
        const firmware_source source{nullptr, image.data(), image.size()};
        EXPECT_EQ(device_update_firmware(c.product, &source, nullptr, nullptr), c.status);
        EXPECT_EQ(device_last_update_outcome().applied, c.applied);
        EXPECT_EQ(device_last_update_outcome().restart_lost, c.restart_lost);
    }
    device_console_redirect(nullptr, nullptr);
    std::fclose(sink);
}

// An update for a registered product runs through a 100 ms restart without ever calling the prompt
// callback.
TEST_F(CommandInterfaceTest, ButtonPromptIsNeverRaisedForRegisteredProducts) {
    VirtualHeadset headset({.productId = 0x3350, .restartMs = 100});
    std::vector<uint8_t> firmware(3000, 0x42);
    std::vector<uint8_t> prompts(10, 0x24);
    const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                            {prompts.data(), prompts.size()}};
    const std::vector<uint8_t> image = image_build({2, 0x3350}, sections, 2);
    const firmware_source source{nullptr, image.data(), image.size()};
    // Reset because the counter is shared with UpdateArgumentsAreCheckedFirst.
    g_prompts = 0;
    std::FILE* sink = std::tmpfile();
    device_console_redirect(sink, sink);
    EXPECT_EQ(device_update_firmware(0x3350, &source, count_prompt, nullptr), DEVICE_OK);
    device_console_redirect(nullptr, nullptr);
    std::fclose(sink);
    EXPECT_EQ(g_prompts, 0);
    // Outside an update nothing is hooked: a notification for a prompting product is dropped.
    notify_button_prompt(0x5520, true);
    EXPECT_EQ(g_prompts, 0);
}

}  // namespace
