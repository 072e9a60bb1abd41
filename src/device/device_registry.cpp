#include "device_registry.h"

#include "qcc53.h"
#include "vexx.h"

const product_entry* device_registry_rows() {
    // Built on first use; the legacy table is filled before the QCC table. The QCC products
    // carry the model names of the first three legacy products as their base model names.
    static const product_entry rows[] = {
        {0x5410, "VX-A", vexx_commands(), "VX-A", 0},
        {0x5412, "VX-B", vexx_commands(), "VX-B", 0},
        {0x5414, "VX-C", vexx_commands(), "VX-C", 0},
        {0x5418, "VX-D", vexx_commands(), "VX-D", 0},
        {0x3350, "VX-E", qcc53_commands(), "VX-A", 0},
        {0x3360, "VX-F", qcc53_commands(), "VX-B", 0},
        {0x3370, "VX-G", qcc53_commands(), "VX-C", 0},
        {0, nullptr, nullptr, nullptr, 0},
    };
    return rows;
}

const product_entry* device_registry_lookup(uint16_t product_id) {
    for (const product_entry* row = device_registry_rows(); row->product_id != 0; ++row) {
        if (row->product_id == product_id) return row;
    }
    return nullptr;
}
