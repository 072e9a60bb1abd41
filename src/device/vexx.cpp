#include "device/vexx.h"

#include "device/device_console.h"
#include "device/device_family.h"
#include "device/device_progress.h"

namespace {

constexpr uint8_t CMD_09 = 0x09;
// Here 0x0E is no data block: it switches the headset to download mode (it restarts).
constexpr uint8_t CMD_DOWNLOAD_MODE = 0x0E;

constexpr uint8_t TARGET_FIRMWARE = 0;
constexpr uint8_t TARGET_VOICE_PROMPTS = 1;

constexpr size_t RECORD_66_BYTES = 3;

constexpr const char* KEY_NAMES[] = {"CENTER",  "POS",         "NEG",
                                     "USB_DET", "MIC_VOX_DET", "CHARGE_DONE"};
constexpr const char* BUTTON_NAMES[] = {"CENTER", "POS", "NEG"};

constexpr size_t count_of(const auto& array) {
    return sizeof array / sizeof array[0];
}

// Version-1 images carry no product ID and are taken for every product of the family.
int32_t check_image(uint16_t product_id, const firmware_source* source,
                    image_section_entry (&entries)[2]) {
    int32_t image_product = image_get_product_id(source);
    if (image_product < 0 && image_product != DEVICE_ERR_FILE_VERSION_1) {
        return image_product;
    }
    if (image_product != DEVICE_ERR_FILE_VERSION_1 && image_product != product_id) {
        return DEVICE_ERR_PRODUCT_MISMATCH;
    }
    // Both sections go to the headset. An image without the voice prompts would otherwise be
    // found out only once the headset sits in download mode with the firmware sent. The check
    // above has put every announced section inside the image.
    int32_t sections = image_get_section_count(source);
    if (sections < 0) {
        return sections;
    }
    if (sections < 2) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    return family_read_entries(source, entries);
}

// The headset restarts into download mode whether or not it acknowledged the command, so
// its status is not looked at.
hid_device* enter_download_mode(uint16_t product_id, hid_device* device) {
    device_print("  Changing mode to download...");
    family_reply ignored{};
    family_exchange(device, family_make_request(CMD_DOWNLOAD_MODE, {0}), ignored);
    hid_close(device);
    return family_wait_for_headset(product_id, FAMILY_RESTART_WAIT_MS);
}

int32_t send_sections(hid_device* device, const firmware_source* source,
                      const image_section_entry (&entries)[2]) {
    int32_t status =
        family_send_section(device, source, entries[0], "    Downloading BT firmware...\n",
                            {TARGET_FIRMWARE, FAMILY_CMD_DATA_BLOCK});
    if (status != DEVICE_OK) {
        return status;
    }
    return family_send_section(device, source, entries[1], "    Downloading Voice prompts...\n",
                               {TARGET_VOICE_PROMPTS, FAMILY_CMD_DATA_BLOCK});
}

int32_t key_names(uint16_t, char* text, size_t size, uint32_t mask) {
    return family_key_names(text, size, mask, KEY_NAMES, count_of(KEY_NAMES));
}

int32_t button_state_text(uint16_t product_id, char* text, size_t size, const uint8_t* states,
                          size_t count) {
    if (!family_has_product(vexx_commands(), product_id)) {
        count = 0;
    }
    return family_append_states(text, size, states, count, BUTTON_NAMES, count_of(BUTTON_NAMES));
}

// The headset takes 0x0C in two separate sessions.
int32_t command_0c_twice(uint16_t product_id) {
    int32_t status = family_plain_command(product_id, FAMILY_CMD_0C);
    if (status != DEVICE_OK) {
        return status;
    }
    return family_plain_command(product_id, FAMILY_CMD_0C);
}

device_command_table make_table() {
    device_command_table table{};
    family_fill_common(table);
    device_table_set<SLOT_UPDATE>(table, vexx_update);
    device_table_set<SLOT_COMMAND_09>(table, family_plain_slot<CMD_09>);
    device_table_set<SLOT_KEY_NAMES>(table, key_names);
    device_table_set<SLOT_READ_RECORD_66>(
        table, family_record_slot<FAMILY_CMD_RECORD_66, RECORD_66_BYTES>);
    device_table_set<SLOT_BUTTON_STATE_TEXT>(table, button_state_text);
    device_table_set<SLOT_COMMAND_0C>(table, command_0c_twice);
    return table;
}

}  // namespace

const device_command_table* vexx_commands() {
    static const device_command_table table = make_table();
    return &table;
}

int32_t vexx_download_section(hid_device* device, uint8_t target, const uint8_t* data,
                              size_t size) {
    return family_download(device, {target, FAMILY_CMD_DATA_BLOCK}, data, size);
}

int32_t vexx_update(uint16_t product_id, const firmware_source* source) {
    image_section_entry entries[2];
    int32_t status = check_image(product_id, source, entries);
    if (status != DEVICE_OK) {
        return status;
    }
    hid_device* device = hid_open(product_id);
    if (device == nullptr) {
        return DEVICE_ERR_NOT_FOUND;
    }
    device = enter_download_mode(product_id, device);
    if (device == nullptr) {
        notify_restart_lost();
        return DEVICE_ERR_NOT_FOUND;
    }
    device_transfer_begin(device_transfer_blocks(entries[0].size) +
                          device_transfer_blocks(entries[1].size));
    device_print("done\n  Downloading...\n");
    status = send_sections(device, source, entries);
    return family_complete_update(product_id, device, status, false);
}
