// The public face of the device link: plain functions, called with a USB product ID, that
// answer questions about the connected headset, change its voice-prompt language and
// install firmware. Each returns a status code (device_status.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/device_status.h"

// Where a firmware image comes from: a file (`path` non-null and non-empty) or bytes in
// memory (`path` null, `data` non-null, `length` non-zero).
struct firmware_source {
    const char* path;
    const uint8_t* data;
    size_t length;
};

bool firmware_source_usable(const firmware_source* source);

// Called when the headset starts (active) or stops waiting for a button press.
using button_prompt_callback = void (*)(bool active, void* context);

// 0 with the product ID of a connected headset; -1 with 0 when none; -4 for null.
int32_t device_find_product_id(uint16_t* out);
// Registry data only, without touching the headset.
int32_t device_get_product_info(uint16_t product_id, char* model_name, size_t model_name_size,
                                char* base_model_name, size_t base_model_name_size,
                                int32_t* language_profile);
int32_t device_get_model_name(uint16_t product_id, char* text, size_t size);
int32_t device_get_firmware_version(uint16_t product_id, char* text, size_t size);
int32_t device_get_language(uint16_t product_id, uint16_t* language);
int32_t device_set_language(uint16_t product_id, uint16_t language);
int32_t device_update_firmware(uint16_t product_id, const firmware_source* source,
                               button_prompt_callback callback, void* context);

inline constexpr size_t DEVICE_STRANGER_SIZE = 192;

// How far the last device_update_firmware call on this thread got, beyond its status.
struct device_update_outcome {
    // The headset acknowledged the apply command. A failure after that (no return from the
    // restart, a result that cannot be read) may still have left the new firmware installed;
    // only reading the headset's version tells.
    bool applied;
    // The headset did not come back on the bus after a restart (apply or mode change).
    bool restart_lost;
    // With restart_lost: the headset that answered in its place while it was awaited, by
    // identity and node ("serial:VH0002 on /dev/hidraw0"); "" when none did.
    char stranger[DEVICE_STRANGER_SIZE];
};
device_update_outcome device_last_update_outcome();

// Called by the families during device_update_firmware, on its thread.
void notify_update_applied();
void notify_restart_lost();

// Whether installing on this product can wait for a button press on the headset.
bool device_product_prompts(uint16_t product_id);

// Raises or ends the button prompt of the running update on this thread (see
// device_update_firmware). No-op unless the product is one that prompts.
void notify_button_prompt(uint16_t product_id, bool active);

// Language profile value of products using the parLane profile.
inline constexpr int32_t DEVICE_LANGUAGE_PROFILE_PARLANE = 1;
