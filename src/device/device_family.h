// Code the device families share: request building, the own-open exchange, the slots that
// behave the same in every family, the block transfer and the steps of a firmware
// installation. A family module (qcc53, vexx) is its command table plus what differs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "device/device_registry.h"
#include "device/hid_transport.h"
#include "device/image_container.h"

using family_request = std::array<uint8_t, HID_REQUEST_SIZE>;
using family_reply = std::array<uint8_t, HID_REPLY_SIZE>;

// Command codes common to the families (a family may give some of them its own meaning).
inline constexpr uint8_t FAMILY_CMD_VERSION = HID_CMD_VERSION;
inline constexpr uint8_t FAMILY_CMD_BT_ADDRESS = 0x02;
inline constexpr uint8_t FAMILY_CMD_PREPARE_DOWNLOAD = 0x05;
inline constexpr uint8_t FAMILY_CMD_DATA_BLOCK = 0x06;
inline constexpr uint8_t FAMILY_CMD_VERIFY_DOWNLOAD = 0x07;
inline constexpr uint8_t FAMILY_CMD_APPLY_FIRMWARE = 0x08;
inline constexpr uint8_t FAMILY_CMD_UPDATE_RESULT = 0x0A;
inline constexpr uint8_t FAMILY_CMD_0B = 0x0B;
inline constexpr uint8_t FAMILY_CMD_0C = 0x0C;
inline constexpr uint8_t FAMILY_CMD_46 = 0x46;
inline constexpr uint8_t FAMILY_CMD_READ_60 = 0x60;
inline constexpr uint8_t FAMILY_CMD_SEND_61 = 0x61;
inline constexpr uint8_t FAMILY_CMD_SEND_62 = 0x62;
inline constexpr uint8_t FAMILY_CMD_SEND_63 = 0x63;
inline constexpr uint8_t FAMILY_CMD_READ_65 = 0x65;
inline constexpr uint8_t FAMILY_CMD_RECORD_66 = 0x66;
inline constexpr uint8_t FAMILY_CMD_RECORD_67 = 0x67;
inline constexpr uint8_t FAMILY_CMD_READ_68 = 0x68;
inline constexpr uint8_t FAMILY_CMD_READ_69 = 0x69;

// Reply layout: [1] the command code the reply answers, [3] the first payload byte.
inline constexpr size_t FAMILY_REPLY_COMMAND = 1;
inline constexpr size_t FAMILY_REPLY_PAYLOAD = 3;
// Request layout: [2] is the first parameter byte.
inline constexpr size_t FAMILY_REQUEST_PARAMS = 2;

// Data block: [2..3] length high byte first, data from [4].
inline constexpr size_t FAMILY_BLOCK_DATA_OFFSET = 4;
inline constexpr size_t FAMILY_BLOCK_SIZE = 1019;
static_assert(FAMILY_BLOCK_DATA_OFFSET + FAMILY_BLOCK_SIZE == HID_REQUEST_SIZE);

// Update result reply [3]: this value means the headset installed the image.
inline constexpr uint8_t FAMILY_RESULT_SUCCESS = 1;

// After the apply or the mode change the headset restarts and leaves the bus.
inline constexpr uint32_t FAMILY_RESTART_WAIT_MS = 5000;
inline constexpr uint32_t FAMILY_REOPEN_INTERVAL_MS = 1000;
inline constexpr int FAMILY_REOPEN_ATTEMPTS = 115;

// Size of the work buffers texts are formatted in before they are cut to the caller's size.
inline constexpr size_t FAMILY_TEXT_WORK_SIZE = 256;

// A zeroed request with report ID, command code and parameters from byte 2.
family_request family_make_request(uint8_t command, std::initializer_list<uint8_t> params = {});
// Opens the headset, exchanges `request`, closes it: -1 when it cannot be opened, otherwise
// the exchange's status. `reply` is only meaningful on 0.
int32_t family_exchange_own(uint16_t product_id, const family_request& request,
                            family_reply& reply);
int32_t family_exchange(hid_device* device, const family_request& request, family_reply& reply);

// Copies `source` into `text`, cut to `size` and terminated. Nothing happens when size is 0.
void family_copy_text(char* text, size_t size, const char* source);
// The version text of a version reply ("v1.2build5", "v1.2rc9build5", "v1.2.9build5",
// "v1.2"), cut to `size`.
void family_format_version(const family_reply& reply, char* text, size_t size);

// Fills the slots both families share with the same behaviour: firmware version, Bluetooth
// address, the plain commands 0x0B and 0x46, and the value commands 0x60 to 0x65, 0x68, 0x69.
void family_fill_common(device_command_table& table);

// The same slots, for the family-specific ones that reuse them.
int32_t family_read_version(uint16_t product_id, char* text, size_t size);
int32_t family_read_version_open(hid_device* device, char* text, size_t size);
int32_t family_read_address_open(hid_device* device, char* text, size_t size);
int32_t family_plain_command(uint16_t product_id, uint8_t command);
template <uint8_t Command>
int32_t family_plain_slot(uint16_t product_id) {
    return family_plain_command(product_id, Command);
}
// Indexed record: copies min(n, max_bytes) reply bytes from [3] when n > 0.
int32_t family_read_record(uint16_t product_id, uint8_t command, size_t max_bytes, uint8_t index,
                           uint8_t* out, size_t n);
template <uint8_t Command, size_t MaxBytes>
int32_t family_record_slot(uint16_t product_id, uint8_t index, uint8_t* out, size_t n) {
    return family_read_record(product_id, Command, MaxBytes, index, out, n);
}

// Key-name text: the names joined by '|', each empty when its mask bit is clear.
int32_t family_key_names(char* text, size_t size, uint32_t mask, const char* const* names,
                         size_t name_count);
// Appends "<name>[<state>]" for as many states as given (at most name_count), without a
// separator, to the text already in the buffer, cut to `size`.
int32_t family_append_states(char* text, size_t size, const uint8_t* states, size_t count,
                             const char* const* names, size_t name_count);
// Whether the registry lists this product with this command table.
bool family_has_product(const device_command_table* table, uint16_t product_id);

// How a family's block transfer differs: byte 2 of the prepare command and the command of
// the block that carries the section's last byte.
struct family_transfer {
    uint8_t prepare_target;
    uint8_t last_block_command;
};
// Prepare, acknowledged blocks of at most 1019 bytes with the progress line, verify.
int32_t family_download(hid_device* device, const family_transfer& transfer, const uint8_t* data,
                        size_t size);

// The first two section entries of an image.
int32_t family_read_entries(const firmware_source* source, image_section_entry (&entries)[2]);
// Reads one section into memory, prints `label` and transfers it. -15 when the section
// cannot be held in memory. Leaves the headset open.
int32_t family_send_section(hid_device* device, const firmware_source* source,
                            const image_section_entry& entry, const char* label,
                            const family_transfer& transfer);
// Prints "  Applying firmware..." and exchanges the apply command.
int32_t family_apply(hid_device* device);
// Exchanges the apply command only.
int32_t family_apply_command(hid_device* device);
// Waits `first_wait_ms`, then opens the headset at most 115 times, 1000 ms and a "." after
// each failure. The open headset, or nullptr when it never came back.
hid_device* family_wait_for_headset(uint16_t product_id, uint32_t first_wait_ms);
// Asks for the result of the last update: 0 on success; prints "result [%d]\n" and gives
// -15 on any other result byte; -6 when the reply answers another command.
int32_t family_read_update_result(hid_device* device);
// The end of every installation, given the status of the transfer: applies the firmware,
// closes the headset, waits for its return (-1 when it does not come back), prints "done\n"
// when `report_return`, asks for the result and closes. Notes an acknowledged apply and a
// lost restart for device_last_update_outcome. A failed transfer or apply closes
// the headset and returns its status.
int32_t family_complete_update(uint16_t product_id, hid_device* device, int32_t transfer_status,
                               bool report_return);
