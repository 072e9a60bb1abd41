/*
 * Holds every vendor product the updater knows in one constexpr array and answers questions about
 * a product ID by scanning it from the front. The last row has product ID 0. device_products()
 * hands out the raw array for callers that walk it until that row. The lookup refuses 0, so it
 * never returns the end row as a product. The flag and prompt queries build on the lookup and fall
 * back to false and DEVICE_PROMPT_NONE for an ID with no row. Compile-time checks keep product IDs
 * unique, keep the 0 row last, and give a model name only to rows with a family.
 */
#include "device/device_products.h"

#include <array>
#include <cstddef>

namespace {

constexpr uint32_t kFormatOne = DEVICE_PRODUCT_FORMAT_ONE_TOLERATED;
constexpr uint32_t kNotAHeadset = DEVICE_PRODUCT_NOT_A_HEADSET;

// clang-format off
constexpr std::array kProducts{
    // Served, in the registry's lookup order. The QCC products carry the model names of the
    // first three legacy products as their base model names.
    //             id      family                 model   base    profile flags         prompt
    device_product{0x5410, DEVICE_FAMILY_LEGACY, "VX-A", "VX-A", 0,      kFormatOne,   DEVICE_PROMPT_NONE},
    device_product{0x5412, DEVICE_FAMILY_LEGACY, "VX-B", "VX-B", 0,      kFormatOne,   DEVICE_PROMPT_NONE},
    device_product{0x5414, DEVICE_FAMILY_LEGACY, "VX-C", "VX-C", 0,      kFormatOne,   DEVICE_PROMPT_NONE},
    device_product{0x5418, DEVICE_FAMILY_LEGACY, "VX-D", "VX-D", 0,      kFormatOne,   DEVICE_PROMPT_NONE},
    device_product{0x3350, DEVICE_FAMILY_QCC,    "VX-E", "VX-A", 0,      0,            DEVICE_PROMPT_NONE},
    device_product{0x3360, DEVICE_FAMILY_QCC,    "VX-F", "VX-B", 0,      0,            DEVICE_PROMPT_NONE},
    device_product{0x3370, DEVICE_FAMILY_QCC,    "VX-G", "VX-C", 0,      0,            DEVICE_PROMPT_NONE},
    // Vendor products that are not headsets this updater serves.
    device_product{0x3120, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    device_product{0x3160, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    device_product{0x3220, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    device_product{0x33F0, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    device_product{0x4210, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    device_product{0x6501, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    device_product{0x6511, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    kNotAHeadset, DEVICE_PROMPT_NONE},
    // Products whose installation can wait for a button press on the headset; none is served.
    device_product{0x5520, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0x5530, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_PHONE},
    device_product{0x5610, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0x5611, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0x5612, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0x5620, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0x5621, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0x6210, DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_MINUS},
    device_product{0,      DEVICE_FAMILY_NONE,   nullptr, nullptr, 0,    0,            DEVICE_PROMPT_NONE},
};
// clang-format on

// One row per product: a second row would never be found.
constexpr bool eachProductOnce() {
    // Compares every pair of rows; this runs only during compilation, so the quadratic cost never
    // reaches run time.
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
        for (std::size_t j = i + 1; j < kProducts.size(); ++j) {
            if (kProducts[i].product_id == kProducts[j].product_id) return false;
        }
    }
    return true;
}
static_assert(eachProductOnce(), "a product has one row");
// Callers that walk device_products() stop only at product ID 0, so without this row they would
// read past the array.
static_assert(kProducts.back().product_id == 0, "the table ends with product ID 0");

// Served products have a name; the others have neither name nor family.
constexpr bool servedProductsNamed() {
    for (const device_product& row : kProducts) {
        // Family and name must agree both ways. The 0x3120 row has DEVICE_FAMILY_NONE and a null
        // name, so both sides are false and it passes. A QCC row with a null name would fail.
        if ((row.family != DEVICE_FAMILY_NONE) != (row.model_name != nullptr)) return false;
    }
    return true;
}
static_assert(servedProductsNamed(), "a served product has a model name, and only it");

}  // namespace

// Pointer to the first row; the array has static storage, so the pointer stays valid for the whole
// program.
const device_product* device_products() {
    return kProducts.data();
}

const device_product* device_product_lookup(uint16_t product_id) {
    // Without this check, ID 0 would match the end row and be returned as if it were a known
    // product.
    if (product_id == 0) return nullptr;
    for (const device_product& row : kProducts) {
        // The first match is the only match, because compile-time checks rule out duplicate IDs.
        if (row.product_id == product_id) return &row;
    }
    return nullptr;
}

bool device_product_has(uint16_t product_id, device_product_flag flag) {
    const device_product* row = device_product_lookup(product_id);
    // Tests a single bit of the row's flags. For 0x5410, FORMAT_ONE_TOLERATED is true; for 0x3350,
    // whose flags are 0, it is false; for an unlisted ID there is no row, so the result is false.
    return row != nullptr && (row->flags & flag) != 0;
}

device_prompt_button device_product_prompt(uint16_t product_id) {
    const device_product* row = device_product_lookup(product_id);
    // For 0x5530 this returns DEVICE_PROMPT_PHONE. For 0x5410 it returns the row's
    // DEVICE_PROMPT_NONE, and for an unlisted ID the same value comes from the fallback.
    return row != nullptr ? row->prompt : DEVICE_PROMPT_NONE;
}
