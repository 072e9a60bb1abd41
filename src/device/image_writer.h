// Builds firmware image containers (the reader is image_container.h). Used by the image
// tool, the tests, the fuzz seeds and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct image_section_input {
    const uint8_t* data;
    size_t size;
};

struct image_layout {
    int format_version = 2;   // 2 writes the version-2 magic; 1 writes 0 there
    uint16_t product_id = 0;  // written for either format
};

// Header, section table, then the sections in table order, each digest filled in.
std::vector<uint8_t> image_build(const image_layout& layout, const image_section_input* sections,
                                 size_t count);
