/*
 * Builds a firmware image container as one zero-filled byte buffer laid out as a header, a table
 * of `count` fixed-size entries, then the section bytes back to back in table order. `image_build`
 * sizes the whole buffer first and writes the header through `write_header`. It then walks the
 * sections once, filling each entry's offset, size and MD5 digest and copying the section's bytes.
 * Every multi-byte field goes through `write_le32`.
 */
#include "device/image_writer.h"

#include <cstring>

#include "device/image_container.h"
#include "device/md5.h"

namespace {

constexpr size_t kEntryOffsetField = 8;
constexpr size_t kEntrySizeField = 12;
constexpr size_t kEntryDigestField = 16;

// Stores least significant byte first: 0x12345678 becomes 78 56 34 12.
void write_le32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

void write_header(uint8_t* header, const image_layout& layout, size_t count) {
    // Any `format_version` other than 2, not only 1, leaves the magic field as zero.
    const uint32_t magic = layout.format_version == 2 ? IMAGE_MAGIC_V2 : 0;
    write_le32(header + IMAGE_MAGIC_OFFSET, magic);
    write_le32(header + IMAGE_PRODUCT_ID_OFFSET, layout.product_id);
    write_le32(header + IMAGE_SECTION_COUNT_OFFSET, static_cast<uint32_t>(count));
}

}  // namespace

// Offsets are 32-bit fields: a caller building more than 4 GiB of sections gets wrapped
// offsets, which the reader rejects. The tool and the tests stay far below that.
std::vector<uint8_t> image_build(const image_layout& layout, const image_section_input* sections,
                                 size_t count) {
    size_t total = IMAGE_HEADER_SIZE + count * IMAGE_ENTRY_SIZE;
    for (size_t i = 0; i < count; ++i) {
        total += sections[i].size;
    }
    // Zero-filled, so any header or entry byte not written below stays zero.
    std::vector<uint8_t> image(total, 0);
    write_header(image.data(), layout, count);

    // Sections start right after the table. With count 2 and a 10-byte first section, the second
    // one's offset is `IMAGE_HEADER_SIZE + 2 * IMAGE_ENTRY_SIZE + 10`.
    size_t position = IMAGE_HEADER_SIZE + count * IMAGE_ENTRY_SIZE;
    for (size_t i = 0; i < count; ++i) {
        const image_section_input& section = sections[i];
        uint8_t* entry = image.data() + IMAGE_HEADER_SIZE + i * IMAGE_ENTRY_SIZE;
        write_le32(entry + kEntryOffsetField, static_cast<uint32_t>(position));
        write_le32(entry + kEntrySizeField, static_cast<uint32_t>(section.size));
        md5_digest(section.data, section.size, entry + kEntryDigestField);
        // An empty section may carry a null `data` pointer. The copy is skipped, and the digest
        // call's stream ignores zero-length updates.
        if (section.size > 0) {
            std::memcpy(image.data() + position, section.data, section.size);
        }
        position += section.size;
    }
    return image;
}
