// The QCC family (products on the QCC53 chip): command table, firmware installation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/device_registry.h"

// The family's command table, filled once on first use.
const device_command_table* qcc53_commands();

int32_t qcc53_update(uint16_t product_id, const firmware_source* source);
// Block transfer of one section to an open headset: prepare, acknowledged 1019-byte blocks
// (0x0E for the last), verify.
int32_t qcc53_download_blocks(hid_device* device, const uint8_t* data, size_t size);
