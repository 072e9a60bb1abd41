#include "device/qcc53.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "device/device_console.h"
#include "device/device_family.h"
#include "device/device_progress.h"

namespace {

constexpr uint8_t CMD_READ_ATTRIBUTE = 0x03;
constexpr uint8_t CMD_WRITE_ATTRIBUTE = 0x04;
constexpr uint8_t CMD_LAST_DATA_BLOCK = 0x0E;
constexpr uint8_t CMD_F0 = 0xF0;

constexpr uint8_t ATTRIBUTE_LANGUAGE = 0x36;
constexpr uint8_t ATTRIBUTE_MODEL_NAME = 0x3C;

// Attribute read reply: [4] N, then N two-byte units from [5]. Unit 0 is not the host's
// business; the payload proper starts with the second byte of unit 1, reply [8].
constexpr size_t ATTRIBUTE_REPLY_COUNT = 4;
constexpr size_t ATTRIBUTE_REPLY_UNITS = 5;
constexpr size_t ATTRIBUTE_REPLY_FIRST_VALUE = 8;
// Attribute write request: [2] attribute, [3] N, the units from [4].
constexpr size_t ATTRIBUTE_REQUEST_UNITS = 4;
constexpr size_t ATTRIBUTE_UNIT_SIZE = 2;
// The most units a 67-byte reply holds whole.
constexpr size_t ATTRIBUTE_MAX_UNITS =
    (HID_REPLY_SIZE - ATTRIBUTE_REPLY_UNITS) / ATTRIBUTE_UNIT_SIZE;
static_assert(ATTRIBUTE_MAX_UNITS == 31);
// The language ID is the second byte of unit 1, so the attribute needs units 0 and 1.
constexpr size_t ATTRIBUTE_LANGUAGE_MIN_UNITS = 2;
constexpr uint16_t LANGUAGE_MAX_ID = 0xFF;

// Between reading the language attribute and writing it back the headset is reopened.
constexpr uint32_t LANGUAGE_REOPEN_WAIT_MS = 1000;

constexpr family_transfer QCC_TRANSFER{0, CMD_LAST_DATA_BLOCK};

constexpr const char* KEY_NAMES[] = {"MFB_PHONE", "MFB_JOG", "VOX_DET"};
constexpr const char* BUTTON_NAMES[] = {"CENTER", "VOL_UP", "VOL_DN"};
constexpr const char* ROTARY_NAMES[] = {"CW", "CCW"};

constexpr size_t count_of(const auto& array) {
    return sizeof array / sizeof array[0];
}

// Headsets append their firmware version to the name ("VX-E v1.0"); only a " v" that is
// followed by a digit starts it.
void cut_version_suffix(char* name) {
    for (size_t i = std::strlen(name); i-- > 0;) {
        if (name[i] == ' ' && name[i + 1] == 'v' &&
            std::isdigit(static_cast<unsigned char>(name[i + 2]))) {
            name[i] = '\0';
            return;
        }
    }
}

// Character i is the second byte of unit i + 1; a name longer than the reply holds is
// taken as far as the reply goes.
void extract_model_name(const family_reply& reply, char* work) {
    size_t units = reply[ATTRIBUTE_REPLY_COUNT];
    size_t out = 0;
    for (size_t i = 0; i + 1 < units; ++i) {
        size_t at = ATTRIBUTE_REPLY_FIRST_VALUE + ATTRIBUTE_UNIT_SIZE * i;
        if (at >= HID_REPLY_SIZE) {
            break;
        }
        work[out++] = static_cast<char>(reply[at]);
    }
    work[out] = '\0';
}

int32_t read_model_name(uint16_t product_id, char* text, size_t size) {
    if (text == nullptr || size == 0) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status = family_exchange_own(
        product_id, family_make_request(CMD_READ_ATTRIBUTE, {ATTRIBUTE_MODEL_NAME}), reply);
    if (status != DEVICE_OK || reply[ATTRIBUTE_REPLY_COUNT] == 0) {
        return DEVICE_ERR_NOT_FOUND;
    }
    char work[FAMILY_TEXT_WORK_SIZE] = {};
    extract_model_name(reply, work);
    cut_version_suffix(work);
    family_copy_text(text, size, work);
    return DEVICE_OK;
}

// The attribute goes back exactly as read except for the language ID, the second byte of
// unit 1.
family_request language_write_request(const family_reply& read, uint8_t units, uint16_t language) {
    family_request request = family_make_request(CMD_WRITE_ATTRIBUTE, {ATTRIBUTE_LANGUAGE, units});
    size_t length = ATTRIBUTE_UNIT_SIZE * units;
    std::memcpy(request.data() + ATTRIBUTE_REQUEST_UNITS, read.data() + ATTRIBUTE_REPLY_UNITS,
                length);
    size_t language_at = ATTRIBUTE_REPLY_FIRST_VALUE - ATTRIBUTE_REPLY_UNITS;
    if (language_at < length) {
        request[ATTRIBUTE_REQUEST_UNITS + language_at] = static_cast<uint8_t>(language);
    }
    return request;
}

int32_t set_language(uint16_t product_id, uint16_t language) {
    // The attribute holds the language in one byte; a wider ID would arrive cut.
    if (language > LANGUAGE_MAX_ID) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    family_reply reply{};
    int32_t status = family_exchange_own(
        product_id, family_make_request(CMD_READ_ATTRIBUTE, {ATTRIBUTE_LANGUAGE}), reply);
    if (status != DEVICE_OK) {
        return status;
    }
    uint8_t units = reply[ATTRIBUTE_REPLY_COUNT];
    // Without unit 1 there is no place for the language. Part of a longer attribute would be
    // written back as the whole. Either way nothing is written, and the caller must hear so.
    if (units < ATTRIBUTE_LANGUAGE_MIN_UNITS || units > ATTRIBUTE_MAX_UNITS) {
        return DEVICE_ERR_EXECUTE;
    }
    hid_device* device = family_wait_for_headset(product_id, LANGUAGE_REOPEN_WAIT_MS);
    if (device == nullptr) {
        return DEVICE_ERR_NOT_FOUND;
    }
    family_reply ignored{};
    status = family_exchange(device, language_write_request(reply, units, language), ignored);
    hid_close(device);
    return status;
}

int32_t read_file(const char* path, std::unique_ptr<uint8_t[]>& data, size_t& size) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return DEVICE_ERR_FILE_NOT_FOUND;
    }
    int32_t status = DEVICE_ERR_INVALID_FIRMWARE;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        size = static_cast<size_t>(length);
        data.reset(new (std::nothrow) uint8_t[size]);
        if (!data) {
            status = DEVICE_ERR_UPDATE_FAILURE;
        } else if (std::fread(data.get(), 1, size, file) == size) {
            status = DEVICE_OK;
        }
    }
    std::fclose(file);
    return status;
}

// A plain image is the Bluetooth firmware itself, without a container around it.
int32_t load_plain_image(const firmware_source* source, std::unique_ptr<uint8_t[]>& data,
                         size_t& size) {
    if (source == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    if (source->path != nullptr) {
        return read_file(source->path, data, size);
    }
    if (source->data == nullptr || source->length == 0) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    data.reset(new (std::nothrow) uint8_t[source->length]);
    if (!data) {
        return DEVICE_ERR_UPDATE_FAILURE;
    }
    std::memcpy(data.get(), source->data, source->length);
    size = source->length;
    return DEVICE_OK;
}

int32_t update_plain(uint16_t product_id, const firmware_source* source) {
    std::unique_ptr<uint8_t[]> image;
    size_t size = 0;
    int32_t status = load_plain_image(source, image, size);
    if (status != DEVICE_OK) {
        return status;
    }
    hid_device* device = hid_open(product_id);
    if (device == nullptr) {
        return DEVICE_ERR_NOT_FOUND;
    }
    device_transfer_begin(device_transfer_blocks(size));
    device_print("  Downloading...\n");
    status = qcc53_download_blocks(device, image.get(), size);
    image.reset();
    return family_complete_update(product_id, device, status, true);
}

// Image check and section table, the first steps of every container installation.
int32_t check_image(uint16_t product_id, const firmware_source* source,
                    image_section_entry (&entries)[2]) {
    if (image_get_product_id(source) != product_id) {
        return DEVICE_ERR_PRODUCT_MISMATCH;
    }
    return family_read_entries(source, entries);
}

int32_t send_firmware(hid_device* device, const firmware_source* source,
                      const image_section_entry& entry) {
    return family_send_section(device, source, entry, "    Downloading BT firmware...\n",
                               QCC_TRANSFER);
}

// Installs on a headset the caller opened and keeps open: no restart wait, no result query.
int32_t update_multi(uint16_t product_id, const firmware_source* source, hid_device* device) {
    image_section_entry entries[2];
    int32_t status = check_image(product_id, source, entries);
    if (status != DEVICE_OK) {
        return status;
    }
    device_transfer_begin(device_transfer_blocks(entries[0].size));
    device_print("  Downloading...\n");
    status = send_firmware(device, source, entries[0]);
    if (status != DEVICE_OK) {
        return status;
    }
    return family_apply(device);
}

int32_t prepare_download(hid_device* device) {
    family_reply reply{};
    return family_exchange(device, family_make_request(FAMILY_CMD_PREPARE_DOWNLOAD, {0}), reply);
}

int32_t verify_download(hid_device* device) {
    family_reply reply{};
    return family_exchange(device, family_make_request(FAMILY_CMD_VERIFY_DOWNLOAD), reply);
}

int32_t key_names(uint16_t, char* text, size_t size, uint32_t mask) {
    return family_key_names(text, size, mask, KEY_NAMES, count_of(KEY_NAMES));
}

int32_t button_state_text(uint16_t product_id, char* text, size_t size, const uint8_t* states,
                          size_t count) {
    if (!family_has_product(qcc53_commands(), product_id)) {
        count = 0;
    }
    return family_append_states(text, size, states, count, BUTTON_NAMES, count_of(BUTTON_NAMES));
}

int32_t rotary_text(uint16_t, char* text, size_t size, const uint8_t* states, size_t count) {
    return family_append_states(text, size, states, count, ROTARY_NAMES, count_of(ROTARY_NAMES));
}

constexpr size_t RECORD_66_BYTES = 6;
constexpr size_t RECORD_67_BYTES = 2;

device_command_table make_table() {
    device_command_table table{};
    family_fill_common(table);
    device_table_set<SLOT_READ_MODEL_NAME>(table, read_model_name);
    device_table_set<SLOT_READ_FIRMWARE_VERSION_ALT>(table, family_read_version);
    device_table_set<SLOT_UPDATE>(table, qcc53_update);
    device_table_set<SLOT_UPDATE_PLAIN>(table, update_plain);
    device_table_set<SLOT_UPDATE_MULTI>(table, update_multi);
    device_table_set<SLOT_OPEN_READ_FIRMWARE_VERSION>(table, family_read_version_open);
    device_table_set<SLOT_OPEN_READ_BT_ADDRESS>(table, family_read_address_open);
    device_table_set<SLOT_OPEN_PREPARE_DOWNLOAD>(table, prepare_download);
    device_table_set<SLOT_OPEN_VERIFY_DOWNLOAD>(table, verify_download);
    device_table_set<SLOT_OPEN_APPLY_FIRMWARE>(table, family_apply_command);
    device_table_set<SLOT_OPEN_READ_UPDATE_RESULT>(table, family_read_update_result);
    device_table_set<SLOT_KEY_NAMES>(table, key_names);
    device_table_set<SLOT_READ_RECORD_66>(
        table, family_record_slot<FAMILY_CMD_RECORD_66, RECORD_66_BYTES>);
    device_table_set<SLOT_BUTTON_STATE_TEXT>(table, button_state_text);
    device_table_set<SLOT_READ_RECORD_67>(
        table, family_record_slot<FAMILY_CMD_RECORD_67, RECORD_67_BYTES>);
    device_table_set<SLOT_ROTARY_TEXT>(table, rotary_text);
    device_table_set<SLOT_COMMAND_0C>(table, family_plain_slot<FAMILY_CMD_0C>);
    device_table_set<SLOT_SET_LANGUAGE>(table, set_language);
    device_table_set<SLOT_COMMAND_F0>(table, family_plain_slot<CMD_F0>);
    return table;
}

}  // namespace

const device_command_table* qcc53_commands() {
    static const device_command_table table = make_table();
    return &table;
}

int32_t qcc53_download_blocks(hid_device* device, const uint8_t* data, size_t size) {
    return family_download(device, QCC_TRANSFER, data, size);
}

int32_t qcc53_update(uint16_t product_id, const firmware_source* source) {
    image_section_entry entries[2];
    int32_t status = check_image(product_id, source, entries);
    if (status != DEVICE_OK) {
        return status;
    }
    hid_device* device = hid_open(product_id);
    if (device == nullptr) {
        return DEVICE_ERR_PRIMARY_BT;
    }
    device_transfer_begin(device_transfer_blocks(entries[0].size));
    device_print("  Downloading...\n");
    status = send_firmware(device, source, entries[0]);
    return family_complete_update(product_id, device, status, true);
}
