/*
 * Builds the registry once from the product table, pairing each served product with its family's
 * command table. Lookups then scan the resulting rows linearly until the end row with ID 0.
 */
#include "device/device_registry.h"

#include <vector>

#include "device/device_products.h"
#include "device/qcc53.h"
#include "device/vexx.h"

namespace {

// DEVICE_FAMILY_NONE, or any value outside the enum, yields null, and the builder then skips that
// product.
const device_command_table* family_commands(device_family_id family) {
    switch (family) {
        case DEVICE_FAMILY_LEGACY:
            return vexx_commands();
        case DEVICE_FAMILY_QCC:
            return qcc53_commands();
        case DEVICE_FAMILY_NONE:
            break;
    }
    return nullptr;
}

}  // namespace

const product_entry* device_registry_rows() {
    // Built on first use from the served rows of the product table, in its order. The legacy
    // table is filled before the QCC table.
    static const std::vector<product_entry> rows = [] {
        // Both tables are filled here, legacy first, before any row refers to them.
        vexx_commands();
        qcc53_commands();
        std::vector<product_entry> served;
        for (const device_product* product = device_products(); product->product_id != 0;
             ++product) {
            const device_command_table* commands = family_commands(product->family);
            if (commands == nullptr) continue;
            served.push_back({product->product_id, product->model_name, commands,
                              product->base_model_name, product->language_profile});
        }
        // End row, so device_registry_lookup and callers walking device_registry_rows() know where
        // to stop.
        served.push_back({0, nullptr, nullptr, nullptr, 0});
        return served;
    }();
    return rows.data();
}

const product_entry* device_registry_lookup(uint16_t product_id) {
    // The loop stops at the end row, so looking up ID 0 returns nullptr.
    for (const product_entry* row = device_registry_rows(); row->product_id != 0; ++row) {
        if (row->product_id == product_id) return row;
    }
    return nullptr;
}
