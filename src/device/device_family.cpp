/*
 * Shared machinery of the device families: building requests, exchanges that open and close the
 * headset themselves, turning replies into caller texts, and the common command-table slots. A
 * firmware installation runs through these functions in order: family_read_entries and
 * family_send_section read image sections, family_download sends each one as prepare, acknowledged
 * blocks and verify on a headset the caller keeps open, and family_complete_update applies,
 * closes, waits for the restart and reads the result. Progress and messages go to the console
 * through device_console, whose progress line is the only state these steps share.
 */
#include "device/device_family.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "device/device_clock.h"
#include "device/device_commands.h"
#include "device/device_console.h"
#include "device/device_progress.h"

namespace {

// Version reply: [3] major, [4] minor, [5] kind, [6] third number, [7] build.
constexpr size_t VERSION_MAJOR = 3;
constexpr size_t VERSION_MINOR = 4;
constexpr size_t VERSION_KIND = 5;
constexpr size_t VERSION_THIRD = 6;
constexpr size_t VERSION_BUILD = 7;
// Kind byte [5] picks the format in family_format_version; any other value prints only
// "vMAJOR.MINOR" and ignores the third and build bytes.
constexpr uint8_t VERSION_KIND_BUILD = 0;
constexpr uint8_t VERSION_KIND_RC = 1;
constexpr uint8_t VERSION_KIND_DOTTED = 2;

// The address is the first six payload bytes; the static_assert in format_address keeps them
// inside the reply.
constexpr size_t BT_ADDRESS_SIZE = 6;

// A "name[state]" piece longer than 31 characters is cut by snprintf before it is appended.
constexpr size_t STATE_NAME_TEXT_SIZE = 32;

// Splits a value into the two parameter bytes the headset expects high byte first: 0x1234 gives
// 0x12 and 0x34.
uint8_t high_byte(uint32_t value) {
    return static_cast<uint8_t>(value >> 8);
}
uint8_t low_byte(uint32_t value) {
    return static_cast<uint8_t>(value);
}

// 16- and 32-bit values in replies are high byte first unless a command says otherwise.
uint16_t reply_u16_be(const family_reply& reply, size_t offset) {
    // Bytes 0x01 0x02 at offset give 0x0102.
    return static_cast<uint16_t>(reply[offset] << 8 | reply[offset + 1]);
}

// Bytes 0x00 0x01 0x02 0x03 at offset give 0x00010203.
uint32_t reply_u32_be(const family_reply& reply, size_t offset) {
    return uint32_t{reply[offset]} << 24 | uint32_t{reply[offset + 1]} << 16 |
           uint32_t{reply[offset + 2]} << 8 | uint32_t{reply[offset + 3]};
}

// Prints the six bytes from [3] as twelve uppercase hex digits with no separators, formatted in a
// work buffer first so a short caller buffer only gets a cut, terminated copy.
void format_address(const family_reply& reply, char* text, size_t size) {
    const uint8_t* a = reply.data() + FAMILY_REPLY_PAYLOAD;
    char work[FAMILY_TEXT_WORK_SIZE];
    std::snprintf(work, sizeof work, "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    static_assert(FAMILY_REPLY_PAYLOAD + BT_ADDRESS_SIZE <= HID_REPLY_SIZE);
    family_copy_text(text, size, work);
}

// Rejecting size 0 lets callers write a terminator at text[0] without a check.
bool text_usable(const char* text, size_t size) {
    return text != nullptr && size > 0;
}

// Opens, exchanges and closes per call; the caller's text is written only when the exchange
// succeeded, so on failure it keeps its old contents.
int32_t read_text(uint16_t product_id, uint8_t command, char* text, size_t size,
                  void (*format)(const family_reply&, char*, size_t)) {
    if (!text_usable(text, size)) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status = family_exchange_own(product_id, family_make_request(command), reply);
    if (status == DEVICE_OK) {
        format(reply, text, size);
    }
    return status;
}

// Same as read_text on a headset the caller already holds open; it is not closed here.
int32_t read_text_open(hid_device* device, uint8_t command, char* text, size_t size,
                       void (*format)(const family_reply&, char*, size_t)) {
    if (!text_usable(text, size)) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status = family_exchange(device, family_make_request(command), reply);
    if (status == DEVICE_OK) {
        format(reply, text, size);
    }
    return status;
}

int32_t read_address(uint16_t product_id, char* text, size_t size) {
    return read_text(product_id, FAMILY_CMD_BT_ADDRESS, text, size, format_address);
}

// 0x60 is the one value reply sent low byte first.
int32_t read_value_60(uint16_t product_id, uint16_t* out) {
    if (out == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status =
        family_exchange_own(product_id, family_make_request(FAMILY_CMD_READ_60), reply);
    // Payload [3] is the low byte, [4] the high: 0x34 0x12 gives 0x1234.
    if (status == DEVICE_OK) {
        *out = static_cast<uint16_t>(reply[FAMILY_REPLY_PAYLOAD] | reply[FAMILY_REPLY_PAYLOAD + 1]
                                                                       << 8);
    }
    return status;
}

int32_t read_value_65(uint16_t product_id, uint16_t* out) {
    if (out == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status =
        family_exchange_own(product_id, family_make_request(FAMILY_CMD_READ_65), reply);
    if (status == DEVICE_OK) {
        *out = reply_u16_be(reply, FAMILY_REPLY_PAYLOAD);
    }
    return status;
}

int32_t read_value_68(uint16_t product_id, int32_t* out) {
    if (out == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status =
        family_exchange_own(product_id, family_make_request(FAMILY_CMD_READ_68), reply);
    if (status == DEVICE_OK) {
        *out = static_cast<int32_t>(reply_u32_be(reply, FAMILY_REPLY_PAYLOAD));
    }
    return status;
}

int32_t read_value_69(uint16_t product_id, device_value_pair* out) {
    if (out == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status =
        family_exchange_own(product_id, family_make_request(FAMILY_CMD_READ_69), reply);
    if (status == DEVICE_OK) {
        // Value from [3..4] high byte first, then the single bytes [5] and [6].
        out->value = reply_u16_be(reply, FAMILY_REPLY_PAYLOAD);
        out->first = reply[FAMILY_REPLY_PAYLOAD + 2];
        out->second = reply[FAMILY_REPLY_PAYLOAD + 3];
    }
    return status;
}

// Sends the value as parameters [2] high and [3] low; the reply is discarded and only the status
// returned.
int32_t send_value(uint16_t product_id, uint8_t command, uint16_t value) {
    family_reply reply{};
    return family_exchange_own(
        product_id, family_make_request(command, {high_byte(value), low_byte(value)}), reply);
}

int32_t send_value_61(uint16_t product_id, uint16_t value) {
    return send_value(product_id, FAMILY_CMD_SEND_61, value);
}

int32_t send_value_63(uint16_t product_id, uint16_t value) {
    return send_value(product_id, FAMILY_CMD_SEND_63, value);
}

// Unlike send_value, the two bytes go out exactly in the order given.
int32_t send_bytes_62(uint16_t product_id, uint8_t first, uint8_t second) {
    family_reply reply{};
    return family_exchange_own(product_id, family_make_request(FAMILY_CMD_SEND_62, {first, second}),
                               reply);
}

// Appends `piece` to the terminated text of length *length, cut to `size`.
void append_text(char* text, size_t size, size_t* length, const char* piece) {
    // Needs *length < size; room leaves space for the terminator. Size 8, length 5: room 2, so
    // piece "abc" appends "ab" and length becomes 7.
    size_t room = size - 1 - *length;
    size_t n = std::min(room, std::strlen(piece));
    std::memcpy(text + *length, piece, n);
    *length += n;
    text[*length] = '\0';
}

// A section held in memory for its transfer. nothrow: an image can name a section far
// larger than memory allows, and no exception may leave the device link.
std::unique_ptr<uint8_t[]> allocate_section(size_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// The length goes high byte first into [2..3] and the data from [4]; n is at most 1019, which the
// header's static_assert makes fill the request exactly. Each block waits for the headset's
// acknowledgement before returning.
int32_t send_block(hid_device* device, uint8_t command, const uint8_t* data, size_t n) {
    family_request block = family_make_request(
        command, {high_byte(static_cast<uint32_t>(n)), low_byte(static_cast<uint32_t>(n))});
    std::memcpy(block.data() + FAMILY_BLOCK_DATA_OFFSET, data, n);
    int32_t status = hid_send(device, block.data());
    if (status != DEVICE_OK) {
        return status;
    }
    return hid_wait_ack(device);
}

// Cuts `size` bytes into 1019-byte blocks; only the block carrying the last byte uses
// last_block_command. For 2500 bytes: 1019, 1019, 462, printing 40, 81 and 100 percent. With size
// 0 no block is sent and no progress printed.
int32_t send_blocks(hid_device* device, uint8_t last_block_command, const uint8_t* data,
                    size_t size) {
    size_t sent = 0;
    while (sent < size) {
        size_t n = std::min(FAMILY_BLOCK_SIZE, size - sent);
        uint8_t command = sent + n == size ? last_block_command : FAMILY_CMD_DATA_BLOCK;
        int32_t status = send_block(device, command, data + sent, n);
        if (status != DEVICE_OK) {
            return status;
        }
        sent += n;
        device_transfer_block();
        // Computed in 64 bits so sent * 100 cannot overflow where size_t is 32 bits; truncation
        // means 100 appears only after the last block.
        uint64_t percent = uint64_t{sent} * 100 / uint64_t{size};
        device_progress_update(static_cast<int>(percent));
    }
    return DEVICE_OK;
}

}  // namespace

// Everything past the parameters stays zero.
family_request family_make_request(uint8_t command, std::initializer_list<uint8_t> params) {
    family_request request{};
    request[0] = HID_REQUEST_REPORT_ID;
    request[1] = command;
    std::copy(params.begin(), params.end(), request.begin() + FAMILY_REQUEST_PARAMS);
    return request;
}

int32_t family_exchange(hid_device* device, const family_request& request, family_reply& reply) {
    return hid_exchange(device, request.data(), reply.data());
}

int32_t family_exchange_own(uint16_t product_id, const family_request& request,
                            family_reply& reply) {
    // Each call opens and closes the headset, even when the exchange fails.
    hid_device* device = hid_open(product_id);
    if (device == nullptr) {
        return DEVICE_ERR_NOT_FOUND;
    }
    int32_t status = family_exchange(device, request, reply);
    hid_close(device);
    return status;
}

void family_copy_text(char* text, size_t size, const char* source) {
    if (size == 0) {
        return;
    }
    // At most size - 1 characters are copied, so the result is always terminated.
    size_t n = std::min(size - 1, std::strlen(source));
    std::memcpy(text, source, n);
    text[n] = '\0';
}

// Bytes are printed as 0 to 255. Major 1, minor 2, kind 1, third 9, build 5 gives "v1.2rc9build5";
// kind 2 gives "v1.2.9build5".
void family_format_version(const family_reply& reply, char* text, size_t size) {
    int major = reply[VERSION_MAJOR];
    int minor = reply[VERSION_MINOR];
    int third = reply[VERSION_THIRD];
    int build = reply[VERSION_BUILD];
    char work[FAMILY_TEXT_WORK_SIZE];
    switch (reply[VERSION_KIND]) {
        case VERSION_KIND_BUILD:
            std::snprintf(work, sizeof work, "v%d.%dbuild%d", major, minor, build);
            break;
        case VERSION_KIND_RC:
            std::snprintf(work, sizeof work, "v%d.%drc%dbuild%d", major, minor, third, build);
            break;
        case VERSION_KIND_DOTTED:
            std::snprintf(work, sizeof work, "v%d.%d.%dbuild%d", major, minor, third, build);
            break;
        default:
            std::snprintf(work, sizeof work, "v%d.%d", major, minor);
            break;
    }
    family_copy_text(text, size, work);
}

int32_t family_read_version(uint16_t product_id, char* text, size_t size) {
    return read_text(product_id, FAMILY_CMD_VERSION, text, size, family_format_version);
}

int32_t family_read_version_open(hid_device* device, char* text, size_t size) {
    return read_text_open(device, FAMILY_CMD_VERSION, text, size, family_format_version);
}

int32_t family_read_address_open(hid_device* device, char* text, size_t size) {
    return read_text_open(device, FAMILY_CMD_BT_ADDRESS, text, size, format_address);
}

int32_t family_plain_command(uint16_t product_id, uint8_t command) {
    family_reply reply{};
    return family_exchange_own(product_id, family_make_request(command), reply);
}

int32_t family_read_record(uint16_t product_id, uint8_t command, size_t max_bytes, uint8_t index,
                           uint8_t* out, size_t n) {
    // A null `out` is allowed only with n == 0, in which case the exchange still runs but nothing
    // is copied.
    if (out == nullptr && n > 0) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    // The record index travels as parameter [2].
    int32_t status = family_exchange_own(product_id, family_make_request(command, {index}), reply);
    if (status == DEVICE_OK && n > 0) {
        std::memcpy(out, reply.data() + FAMILY_REPLY_PAYLOAD, std::min(n, max_bytes));
    }
    return status;
}

// Only the shared slots are written; every other slot of the table is left as it is.
void family_fill_common(device_command_table& table) {
    device_table_set<SLOT_READ_FIRMWARE_VERSION>(table, family_read_version);
    device_table_set<SLOT_READ_BT_ADDRESS>(table, read_address);
    device_table_set<SLOT_COMMAND_0B>(table, family_plain_slot<FAMILY_CMD_0B>);
    device_table_set<SLOT_COMMAND_46>(table, family_plain_slot<FAMILY_CMD_46>);
    device_table_set<SLOT_READ_VALUE_60>(table, read_value_60);
    device_table_set<SLOT_SEND_VALUE_61>(table, send_value_61);
    device_table_set<SLOT_SEND_BYTES_62>(table, send_bytes_62);
    device_table_set<SLOT_SEND_VALUE_63>(table, send_value_63);
    device_table_set<SLOT_READ_VALUE_69>(table, read_value_69);
    device_table_set<SLOT_READ_VALUE_65>(table, read_value_65);
    device_table_set<SLOT_READ_VALUE_68>(table, read_value_68);
}

// A '|' goes before every name after the first whatever its bit, so the separators are always
// name_count - 1. Names {"a","b","c"} with mask 0b101 give "a||c". The result is cut silently at
// `size`.
int32_t family_key_names(char* text, size_t size, uint32_t mask, const char* const* names,
                         size_t name_count) {
    if (!text_usable(text, size)) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    size_t length = 0;
    text[0] = '\0';
    for (size_t i = 0; i < name_count; ++i) {
        if (i > 0) {
            append_text(text, size, &length, "|");
        }
        if (mask & (1u << i)) {
            append_text(text, size, &length, names[i]);
        }
    }
    return DEVICE_OK;
}

int32_t family_append_states(char* text, size_t size, const uint8_t* states, size_t count,
                             const char* const* names, size_t name_count) {
    if (!text_usable(text, size) || (states == nullptr && count > 0)) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    // The buffer may hold text already; a buffer without a terminator is taken as full.
    size_t length = strnlen(text, size - 1);
    text[length] = '\0';
    // Stops at the shorter of states and names: existing "x", names {"p","q"}, states {1,0} give
    // "xp[1]q[0]".
    for (size_t i = 0; i < std::min(count, name_count); ++i) {
        char piece[STATE_NAME_TEXT_SIZE];
        std::snprintf(piece, sizeof piece, "%s[%d]", names[i], states[i]);
        append_text(text, size, &length, piece);
    }
    return DEVICE_OK;
}

bool family_has_product(const device_command_table* table, uint16_t product_id) {
    // False for a product the registry does not know, or one listed with another family's table.
    const product_entry* row = device_registry_lookup(product_id);
    return row != nullptr && row->commands == table;
}

int32_t family_download(hid_device* device, const family_transfer& transfer, const uint8_t* data,
                        size_t size) {
    // Prepare, blocks and verify must come in this order; "done." is printed only after the
    // prepare succeeded, so a failed prepare leaves the line unfinished.
    device_print("      Preparing for download...");
    family_reply reply{};
    int32_t status = family_exchange(
        device, family_make_request(FAMILY_CMD_PREPARE_DOWNLOAD, {transfer.prepare_target}), reply);
    if (status != DEVICE_OK) {
        return status;
    }
    device_print("done.\n");
    device_progress_begin("      Progress: ");
    status = send_blocks(device, transfer.last_block_command, data, size);
    if (status != DEVICE_OK) {
        // Pushes out redraws held back so the console shows how far the transfer got before it
        // stopped.
        device_progress_flush();
        return status;
    }
    status = family_exchange(device, family_make_request(FAMILY_CMD_VERIFY_DOWNLOAD), reply);
    if (status != DEVICE_OK) {
        return status;
    }
    // Reached only after a successful verify.
    device_progress_end();
    device_print("      Downloading complete\n");
    return DEVICE_OK;
}

int32_t family_read_entries(const firmware_source* source, image_section_entry (&entries)[2]) {
    uint8_t raw[2 * IMAGE_ENTRY_SIZE];
    // The raw buffer holds exactly two entries, each decoded from its own IMAGE_ENTRY_SIZE slice.
    int32_t status = image_read_section_table(source, raw, 2);
    if (status != DEVICE_OK) {
        return status;
    }
    entries[0] = image_decode_entry(raw);
    entries[1] = image_decode_entry(raw + IMAGE_ENTRY_SIZE);
    return DEVICE_OK;
}

int32_t family_send_section(hid_device* device, const firmware_source* source,
                            const image_section_entry& entry, const char* label,
                            const family_transfer& transfer) {
    // The section lives only for this call; unique_ptr frees it on every return path. The headset
    // stays open whatever happens here.
    std::unique_ptr<uint8_t[]> section = allocate_section(entry.size);
    if (!section) {
        return DEVICE_ERR_UPDATE_FAILURE;
    }
    int32_t status = image_read(source, entry.offset, entry.size, section.get());
    if (status != DEVICE_OK) {
        return status;
    }
    // The label is printed only once the section is read, so a read failure prints nothing.
    device_print("%s", label);
    return family_download(device, transfer, section.get(), entry.size);
}

int32_t family_apply_command(hid_device* device) {
    family_reply reply{};
    // The apply command carries a single parameter byte 0.
    return family_exchange(device, family_make_request(FAMILY_CMD_APPLY_FIRMWARE, {0}), reply);
}

int32_t family_apply(hid_device* device) {
    device_print("  Applying firmware...");
    return family_apply_command(device);
}

// Worst case: first_wait_ms plus 115 sleeps of 1000 ms, about two minutes with the 5000 ms restart
// wait; each dot follows a failed open and its sleep.
hid_device* family_wait_for_headset(uint16_t product_id, uint32_t first_wait_ms) {
    device_sleep_ms(first_wait_ms);
    for (int attempt = 0; attempt < FAMILY_REOPEN_ATTEMPTS; ++attempt) {
        hid_device* device = hid_open(product_id);
        if (device != nullptr) {
            return device;
        }
        device_sleep_ms(FAMILY_REOPEN_INTERVAL_MS);
        device_print(".");
    }
    return nullptr;
}

int32_t family_read_update_result(hid_device* device) {
    family_reply reply{};
    int32_t status = family_exchange(device, family_make_request(FAMILY_CMD_UPDATE_RESULT), reply);
    if (status != DEVICE_OK) {
        return status;
    }
    // Any command code ends an exchange, so a stale reply of another command can stand in
    // for the result; its payload says nothing about the update.
    if (reply[FAMILY_REPLY_COMMAND] != FAMILY_CMD_UPDATE_RESULT) {
        return DEVICE_ERR_READ;
    }
    // Byte [3] must be 1 for the installation to count as successful.
    uint8_t result = reply[FAMILY_REPLY_PAYLOAD];
    if (result != FAMILY_RESULT_SUCCESS) {
        device_print("result [%d]\n", result);
        return DEVICE_ERR_UPDATE_FAILURE;
    }
    return DEVICE_OK;
}

int32_t family_complete_update(uint16_t product_id, hid_device* device, int32_t transfer_status,
                               bool report_return) {
    // Apply runs only after a good transfer; transfer status -6 skips it, closes the headset and
    // returns -6.
    const int32_t applied = transfer_status == DEVICE_OK ? family_apply(device) : transfer_status;
    // Closed before waiting because the headset restarts and leaves the bus; the handle would not
    // survive the restart.
    hid_close(device);
    if (applied != DEVICE_OK) return applied;
    // Recorded only after the headset acknowledged the apply, so a later failure can still be told
    // apart from a firmware that never went in.
    notify_update_applied();
    device = family_wait_for_headset(product_id, FAMILY_RESTART_WAIT_MS);
    if (device == nullptr) {
        notify_restart_lost();
        return DEVICE_ERR_NOT_FOUND;
    }
    if (report_return) {
        device_print("done\n");
    }
    // The result is read on the reopened headset, which is closed whatever the result.
    int32_t status = family_read_update_result(device);
    hid_close(device);
    return status;
}
