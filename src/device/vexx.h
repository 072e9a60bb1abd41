// The legacy family: command table, firmware and voice-prompt installation with the
// download-mode change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/device_registry.h"

// The family's command table, filled once on first use.
const device_command_table* vexx_commands();

int32_t vexx_update(uint16_t product_id, const firmware_source* source);
// Block transfer of one section: prepare with the target (0 firmware, 1 voice prompts),
// acknowledged 1019-byte blocks (all 0x06), verify.
int32_t vexx_download_section(hid_device* device, uint8_t target, const uint8_t* data, size_t size);
