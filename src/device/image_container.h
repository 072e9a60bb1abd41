// Firmware image container: a 36-byte header, a table of 32-byte section entries with MD5
// digests, and the sections. All integers little-endian.
//
// Header: [0..23] not interpreted, [24] magic (IMAGE_MAGIC_V2 for format version 2, anything
// else is version 1), [28] product ID, [32] section count (at least 1).
// Entry: [0..7] not interpreted, [8] offset, [12] size, [16..31] MD5 of the section.
// Entry 0 is the Bluetooth firmware, entry 1 the voice prompts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/device_commands.h"

inline constexpr uint32_t IMAGE_MAGIC_V2 = 0xE6C52819u;
inline constexpr size_t IMAGE_HEADER_SIZE = 36;
inline constexpr size_t IMAGE_ENTRY_SIZE = 32;
inline constexpr size_t IMAGE_MAGIC_OFFSET = 24;
inline constexpr size_t IMAGE_PRODUCT_ID_OFFSET = 28;
inline constexpr size_t IMAGE_SECTION_COUNT_OFFSET = 32;
inline constexpr size_t IMAGE_DIGEST_SIZE = 16;

struct image_section_entry {
    uint8_t reserved[8];
    uint32_t offset;
    uint32_t size;
    uint8_t md5[IMAGE_DIGEST_SIZE];
};

// Decodes one 32-byte little-endian entry as read by image_read_section_table.
image_section_entry image_decode_entry(const uint8_t* raw);

// The product ID of a valid version-2 container; -14 for a valid version-1 container;
// -11 when the file cannot be opened; -12 for anything damaged (every digest is checked, each
// distinct range once) and for entries that together cover more bytes than the image holds.
int32_t image_get_product_id(const firmware_source* source);
// The section count the header announces (not checked against the table: see
// image_get_product_id); -11 when the file cannot be opened, -12 for a short header.
int32_t image_get_section_count(const firmware_source* source);
// Copies the first `count` raw entries (count × 32 bytes) from offset 36 into `destination`.
int32_t image_read_section_table(const firmware_source* source, uint8_t* destination,
                                 int32_t count);
// Copies `size` bytes at `offset` into `destination`.
int32_t image_read(const firmware_source* source, uint32_t offset, uint32_t size,
                   uint8_t* destination);
