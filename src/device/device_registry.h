// The product registry and the device families' command tables. A family's behaviour is a
// 65-slot table of functions indexed by operation number; the meaning of a slot is the same
// in every family. The registry holds the served products of the product table
// (device_products.h), where adding a product is one row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/device_commands.h"

struct hid_device;

inline constexpr size_t DEVICE_COMMAND_SLOTS = 65;

enum device_slot : int {
    SLOT_READ_MODEL_NAME = 0,
    SLOT_READ_FIRMWARE_VERSION = 1,
    SLOT_READ_FIRMWARE_VERSION_ALT = 2,
    SLOT_READ_BT_ADDRESS = 4,
    SLOT_UPDATE = 6,
    SLOT_UPDATE_PLAIN = 7,
    SLOT_UPDATE_MULTI = 9,
    SLOT_OPEN_READ_FIRMWARE_VERSION = 10,
    SLOT_OPEN_READ_BT_ADDRESS = 11,
    SLOT_OPEN_PREPARE_DOWNLOAD = 12,
    SLOT_OPEN_VERIFY_DOWNLOAD = 13,
    SLOT_OPEN_APPLY_FIRMWARE = 14,
    SLOT_OPEN_READ_UPDATE_RESULT = 15,
    SLOT_COMMAND_0B = 16,
    SLOT_COMMAND_09 = 17,
    SLOT_COMMAND_46 = 19,
    SLOT_READ_VALUE_60 = 30,
    SLOT_KEY_NAMES = 31,
    SLOT_SEND_VALUE_61 = 32,
    SLOT_SEND_BYTES_62 = 33,
    SLOT_SEND_VALUE_63 = 34,
    SLOT_READ_VALUE_69 = 35,
    SLOT_READ_VALUE_65 = 38,
    SLOT_READ_RECORD_66 = 39,
    SLOT_BUTTON_STATE_TEXT = 40,
    SLOT_READ_RECORD_67 = 41,
    SLOT_ROTARY_TEXT = 42,
    SLOT_COMMAND_0C = 43,
    SLOT_READ_VALUE_68 = 44,
    SLOT_READ_LANGUAGE = 46,
    SLOT_SET_LANGUAGE = 47,
    SLOT_COMMAND_F0 = 48,
};

// Reply of command 0x69: a 16-bit value (sent high byte first) and two bytes.
struct device_value_pair {
    uint16_t value;
    uint8_t first;
    uint8_t second;
};

// The function type of each slot.
template <int Slot>
struct device_slot_type;
using device_text_fn = int32_t (*)(uint16_t product_id, char* text, size_t size);
using device_update_fn = int32_t (*)(uint16_t product_id, const firmware_source* source);
using device_open_text_fn = int32_t (*)(hid_device* device, char* text, size_t size);
using device_open_fn = int32_t (*)(hid_device* device);
using device_plain_fn = int32_t (*)(uint16_t product_id);
using device_read16_fn = int32_t (*)(uint16_t product_id, uint16_t* out);
using device_send16_fn = int32_t (*)(uint16_t product_id, uint16_t value);
using device_record_fn = int32_t (*)(uint16_t product_id, uint8_t index, uint8_t* out, size_t n);
using device_state_text_fn = int32_t (*)(uint16_t product_id, char* text, size_t size,
                                         const uint8_t* states, size_t count);
// clang-format off
template <> struct device_slot_type<SLOT_READ_MODEL_NAME> { using type = device_text_fn; };
template <> struct device_slot_type<SLOT_READ_FIRMWARE_VERSION> { using type = device_text_fn; };
template <> struct device_slot_type<SLOT_READ_FIRMWARE_VERSION_ALT> { using type = device_text_fn; };
template <> struct device_slot_type<SLOT_READ_BT_ADDRESS> { using type = device_text_fn; };
template <> struct device_slot_type<SLOT_UPDATE> { using type = device_update_fn; };
template <> struct device_slot_type<SLOT_UPDATE_PLAIN> { using type = device_update_fn; };
template <> struct device_slot_type<SLOT_UPDATE_MULTI> {
    using type = int32_t (*)(uint16_t product_id, const firmware_source* source, hid_device* device);
};
template <> struct device_slot_type<SLOT_OPEN_READ_FIRMWARE_VERSION> { using type = device_open_text_fn; };
template <> struct device_slot_type<SLOT_OPEN_READ_BT_ADDRESS> { using type = device_open_text_fn; };
template <> struct device_slot_type<SLOT_OPEN_PREPARE_DOWNLOAD> { using type = device_open_fn; };
template <> struct device_slot_type<SLOT_OPEN_VERIFY_DOWNLOAD> { using type = device_open_fn; };
template <> struct device_slot_type<SLOT_OPEN_APPLY_FIRMWARE> { using type = device_open_fn; };
template <> struct device_slot_type<SLOT_OPEN_READ_UPDATE_RESULT> { using type = device_open_fn; };
template <> struct device_slot_type<SLOT_COMMAND_0B> { using type = device_plain_fn; };
template <> struct device_slot_type<SLOT_COMMAND_09> { using type = device_plain_fn; };
template <> struct device_slot_type<SLOT_COMMAND_46> { using type = device_plain_fn; };
template <> struct device_slot_type<SLOT_READ_VALUE_60> { using type = device_read16_fn; };
template <> struct device_slot_type<SLOT_KEY_NAMES> {
    using type = int32_t (*)(uint16_t product_id, char* text, size_t size, uint32_t mask);
};
template <> struct device_slot_type<SLOT_SEND_VALUE_61> { using type = device_send16_fn; };
template <> struct device_slot_type<SLOT_SEND_BYTES_62> {
    using type = int32_t (*)(uint16_t product_id, uint8_t first, uint8_t second);
};
template <> struct device_slot_type<SLOT_SEND_VALUE_63> { using type = device_send16_fn; };
template <> struct device_slot_type<SLOT_READ_VALUE_69> {
    using type = int32_t (*)(uint16_t product_id, device_value_pair* out);
};
template <> struct device_slot_type<SLOT_READ_VALUE_65> { using type = device_read16_fn; };
template <> struct device_slot_type<SLOT_READ_RECORD_66> { using type = device_record_fn; };
template <> struct device_slot_type<SLOT_BUTTON_STATE_TEXT> { using type = device_state_text_fn; };
template <> struct device_slot_type<SLOT_READ_RECORD_67> { using type = device_record_fn; };
template <> struct device_slot_type<SLOT_ROTARY_TEXT> { using type = device_state_text_fn; };
template <> struct device_slot_type<SLOT_COMMAND_0C> { using type = device_plain_fn; };
template <> struct device_slot_type<SLOT_READ_VALUE_68> {
    using type = int32_t (*)(uint16_t product_id, int32_t* out);
};
template <> struct device_slot_type<SLOT_READ_LANGUAGE> { using type = device_read16_fn; };
template <> struct device_slot_type<SLOT_SET_LANGUAGE> { using type = device_send16_fn; };
template <> struct device_slot_type<SLOT_COMMAND_F0> { using type = device_plain_fn; };
// clang-format on

// Slots are stored type-erased as void(*)(), the one function pointer type every other
// converts to and back from without loss; device_table_set/get restore the slot's type.
using device_slot_fn = void (*)();

struct device_command_table {
    device_slot_fn slots[DEVICE_COMMAND_SLOTS];
};

template <int Slot>
void device_table_set(device_command_table& table, typename device_slot_type<Slot>::type fn) {
    static_assert(Slot >= 0 && Slot < static_cast<int>(DEVICE_COMMAND_SLOTS));
    table.slots[Slot] = reinterpret_cast<device_slot_fn>(fn);
}

template <int Slot>
typename device_slot_type<Slot>::type device_table_get(const device_command_table& table) {
    static_assert(Slot >= 0 && Slot < static_cast<int>(DEVICE_COMMAND_SLOTS));
    return reinterpret_cast<typename device_slot_type<Slot>::type>(table.slots[Slot]);
}

struct product_entry {
    uint16_t product_id;  // 0 ends the registry
    const char* model_name;
    const device_command_table* commands;
    const char* base_model_name;  // may be null
    int32_t language_profile;     // DEVICE_LANGUAGE_PROFILE_PARLANE or 0
};

// The registry row of a product, or nullptr when it is not registered. The first lookup
// fills the families' command tables.
const product_entry* device_registry_lookup(uint16_t product_id);
// The whole registry, ending with the row whose product_id is 0.
const product_entry* device_registry_rows();
