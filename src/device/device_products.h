// Every vendor product the updater knows anything about, one row each: the products it serves
// (their names, family and language profile, from which the product registry is built) and the
// ones it only has to tell apart (products a search for any headset passes over, products whose
// installation prompts for a button). A fact about a product is a field of its row, never a
// constant beside the code that uses it. Plain data: every layer of the device link may read it.
#pragma once

#include <cstdint>

enum device_family_id : int32_t {
    DEVICE_FAMILY_NONE = 0,  // not served: no registry row, no command table
    DEVICE_FAMILY_LEGACY,    // vexx
    DEVICE_FAMILY_QCC,       // qcc53
};

// The headset button an installation waits for while it prompts.
enum device_prompt_button : int32_t {
    DEVICE_PROMPT_NONE = 0,  // the installation never prompts
    DEVICE_PROMPT_PHONE,
    DEVICE_PROMPT_MINUS,
};

enum device_product_flag : uint32_t {
    // Its images may still be in container format 1, which names no product.
    DEVICE_PRODUCT_FORMAT_ONE_TOLERATED = 1u << 0,
    // Not a headset this updater serves: a search for any headset passes over it.
    DEVICE_PRODUCT_NOT_A_HEADSET = 1u << 1,
};

struct device_product {
    uint16_t product_id;  // 0 ends the table
    device_family_id family;
    const char* model_name;       // null for a product that is not served
    const char* base_model_name;  // the name shown to users; may be null
    int32_t language_profile;     // DEVICE_LANGUAGE_PROFILE_PARLANE or 0
    uint32_t flags;               // device_product_flag
    device_prompt_button prompt;
};

// The whole table, ending with the row whose product_id is 0. The served products come in
// the registry's lookup order.
const device_product* device_products();
// The row of a product, or nullptr for a product the table does not know.
const device_product* device_product_lookup(uint16_t product_id);
// Whether the product's row has `flag`; false for an unknown product.
bool device_product_has(uint16_t product_id, device_product_flag flag);
// The button the product's installation may prompt for; DEVICE_PROMPT_NONE for an unknown one.
device_prompt_button device_product_prompt(uint16_t product_id);
