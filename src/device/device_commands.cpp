/*
 * Public device commands: each one checks its output arguments, looks up the product's command
 * table in the registry, and calls the matching slot, returning DEVICE_ERR_UNSUPPORTED when that
 * slot is empty. device_update_firmware also sets up per-thread state around the update. That
 * state is a button-prompt hook, reached through notify_button_prompt, and an outcome record, set
 * by notify_update_applied and notify_restart_lost and read afterwards through
 * device_last_update_outcome. Both are thread_local, so updates on different threads never see
 * each other's state.
 */
#include "device/device_commands.h"

#include <algorithm>
#include <cstring>

#include "device/device_products.h"
#include "device/device_progress.h"
#include "device/device_registry.h"
#include "device/hid_transport.h"

namespace {

// The field active remembers the last state passed to the callback, so a repeated notification of
// the same state is dropped.
struct button_prompt_hook {
    uint16_t product_id = 0;
    button_prompt_callback callback = nullptr;
    void* context = nullptr;
    bool active = false;
};

// Set only for the duration of one device_update_firmware call on this thread.
thread_local button_prompt_hook t_hook;
// Reset by each device_update_firmware call on this thread.
thread_local device_update_outcome t_outcome{};

// Copies at most size - 1 bytes and always terminates the result, so size must be nonzero; every
// caller checks this first. Example: "ABCDE" copied into a size of 4 gives "ABC".
void copy_text(char* out, size_t size, const char* text) {
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The family table of a registered product, or nullptr.
const device_command_table* commands_of(uint16_t product_id) {
    const product_entry* entry = device_registry_lookup(product_id);
    return entry ? entry->commands : nullptr;
}

// Slots 0 and 1 share their shape: a text the headset reports, never empty on success.
int32_t read_device_text(device_text_fn slot, uint16_t product_id, char* text, size_t size) {
    if (slot == nullptr) return DEVICE_ERR_UNSUPPORTED;
    const int32_t r = slot(product_id, text, size);
    if (r != DEVICE_OK) {
        text[0] = '\0';
        return r;
    }
    // A slot that succeeds but writes no text counts as a read failure. Callers can therefore rely
    // on nonempty text whenever DEVICE_OK is returned.
    return text[0] == '\0' ? DEVICE_ERR_READ : DEVICE_OK;
}

}  // namespace

bool firmware_source_usable(const firmware_source* source) {
    if (source == nullptr) return false;
    // A path takes precedence: when it is set, data and length are not examined, and an empty path
    // is unusable even if data is present.
    if (source->path != nullptr) return source->path[0] != '\0';
    return source->data != nullptr && source->length != 0;
}

int32_t device_find_product_id(uint16_t* out) {
    if (out == nullptr) return DEVICE_ERR_INVALID_PARAM;
    *out = hid_first_product_id();
    // A product ID of 0 is taken to mean that no device was found.
    return *out != 0 ? DEVICE_OK : DEVICE_ERR_NOT_FOUND;
}

int32_t device_get_product_info(uint16_t product_id, char* model_name, size_t model_name_size,
                                char* base_model_name, size_t base_model_name_size,
                                int32_t* language_profile) {
    if (model_name == nullptr || model_name_size == 0 || base_model_name == nullptr ||
        base_model_name_size == 0 || language_profile == nullptr) {
        return DEVICE_ERR_INVALID_PARAM;
    }
    // The outputs are cleared first, so every error after the argument check leaves empty names
    // and a profile of 0.
    model_name[0] = '\0';
    base_model_name[0] = '\0';
    *language_profile = 0;
    const product_entry* entry = device_registry_lookup(product_id);
    // A registered product with no command table counts as unknown, as it does in commands_of.
    if (entry == nullptr || entry->commands == nullptr) return DEVICE_ERR_UNKNOWN_DEVICE;
    // A null base model name in the registry is reported as an empty string.
    copy_text(base_model_name, base_model_name_size,
              entry->base_model_name ? entry->base_model_name : "");
    copy_text(model_name, model_name_size, entry->model_name);
    *language_profile = entry->language_profile;
    return DEVICE_OK;
}

int32_t device_get_model_name(uint16_t product_id, char* text, size_t size) {
    if (text == nullptr || size == 0) return DEVICE_ERR_INVALID_PARAM;
    text[0] = '\0';
    const device_command_table* table = commands_of(product_id);
    if (table == nullptr) return DEVICE_ERR_UNKNOWN_DEVICE;
    return read_device_text(device_table_get<SLOT_READ_MODEL_NAME>(*table), product_id, text, size);
}

int32_t device_get_firmware_version(uint16_t product_id, char* text, size_t size) {
    if (text == nullptr || size == 0) return DEVICE_ERR_INVALID_PARAM;
    text[0] = '\0';
    const device_command_table* table = commands_of(product_id);
    if (table == nullptr) return DEVICE_ERR_UNKNOWN_DEVICE;
    return read_device_text(device_table_get<SLOT_READ_FIRMWARE_VERSION>(*table), product_id, text,
                            size);
}

int32_t device_get_language(uint16_t product_id, uint16_t* language) {
    if (language == nullptr) return DEVICE_ERR_INVALID_PARAM;
    const device_command_table* table = commands_of(product_id);
    if (table == nullptr) return DEVICE_ERR_UNKNOWN_DEVICE;
    const auto slot = device_table_get<SLOT_READ_LANGUAGE>(*table);
    return slot ? slot(product_id, language) : DEVICE_ERR_UNSUPPORTED;
}

int32_t device_set_language(uint16_t product_id, uint16_t language) {
    const device_command_table* table = commands_of(product_id);
    if (table == nullptr) return DEVICE_ERR_UNKNOWN_DEVICE;
    const auto slot = device_table_get<SLOT_SET_LANGUAGE>(*table);
    return slot ? slot(product_id, language) : DEVICE_ERR_UNSUPPORTED;
}

namespace {

int32_t run_update(uint16_t product_id, const firmware_source* source) {
    // The source is checked before the lookup, so an unusable source gives
    // DEVICE_ERR_INVALID_PARAM even for an unknown product.
    if (!firmware_source_usable(source)) return DEVICE_ERR_INVALID_PARAM;
    const device_command_table* table = commands_of(product_id);
    if (table == nullptr) return DEVICE_ERR_UNKNOWN_DEVICE;
    const auto update = device_table_get<SLOT_UPDATE>(*table);
    return update ? update(product_id, source) : DEVICE_ERR_UNSUPPORTED;
}

}  // namespace

int32_t device_update_firmware(uint16_t product_id, const firmware_source* source,
                               button_prompt_callback callback, void* context) {
    // The previous hook is saved and restored, so a call made while another is running on the same
    // thread leaves the outer hook in place afterwards.
    const button_prompt_hook saved = t_hook;
    t_hook = {product_id, callback, context, false};
    device_transfer_end();
    // The outcome is reset before the update, so only this run's notifications set its flags. It
    // is not cleared afterwards, so device_last_update_outcome can read it after the call returns.
    t_outcome = {};
    hid_clear_stranger();
    const int32_t status = run_update(product_id, source);
    // The stranger text is filled only when the restart was lost; otherwise it stays zeroed from
    // the reset above.
    if (t_outcome.restart_lost) hid_stranger(t_outcome.stranger, sizeof t_outcome.stranger);
    device_transfer_end();
    // A prompt reported active during the update is reported inactive before the hook is dropped;
    // when nothing was active, notify_button_prompt ignores this call.
    notify_button_prompt(product_id, false);
    t_hook = saved;
    return status;
}

device_update_outcome device_last_update_outcome() {
    return t_outcome;
}

void notify_update_applied() {
    t_outcome.applied = true;
}

void notify_restart_lost() {
    t_outcome.restart_lost = true;
}

bool device_product_prompts(uint16_t product_id) {
    return device_product_prompt(product_id) != DEVICE_PROMPT_NONE;
}

void notify_button_prompt(uint16_t product_id, bool active) {
    // The callback runs only for a product that prompts, for the product the hook was set for,
    // when a callback exists, and only on a change of state. Outside device_update_firmware the
    // default hook has no callback, so nothing is called.
    if (!device_product_prompts(product_id) || t_hook.product_id != product_id ||
        t_hook.callback == nullptr || t_hook.active == active) {
        return;
    }
    t_hook.active = active;
    t_hook.callback(active, t_hook.context);
}
