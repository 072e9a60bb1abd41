// Writes the image container's seed corpus: small containers from the same builder the
// tool and the tests use, one for each shape the reader distinguishes.
//
//   fuzz_make_image_seeds fuzz/corpus/image_container
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/image_container.h"
#include "device/image_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint16_t kProduct = 0x3350;

// Byte i is (seed * 31 + i) cut to eight bits, so seed 1 gives 31, 32, 33, … and wraps to 0 at i =
// 225, and each seed starts its section at a different value.
bytes filled(size_t size, uint8_t seed) {
    bytes b(size);
    for (size_t i = 0; i < size; ++i) {
        b[i] = static_cast<uint8_t>(seed * 31 + i);
    }
    return b;
}

// Each input points into its section vector, which outlives the call; image_build gets the format
// and the fixed product ID and returns the container bytes.
bytes build(int format, const std::vector<bytes>& sections) {
    std::vector<image_section_input> inputs;
    for (const bytes& s : sections) {
        inputs.push_back({s.data(), s.size()});
    }
    return image_build({format, kProduct}, inputs.data(), inputs.size());
}

// The two entries swapped: sections need not follow table order.
bytes swapped_entries() {
    // Exchanges entry 0 and entry 1 byte by byte, taking the table to start right after the
    // header, as the reader's entry decoding does.
    bytes b = build(2, {filled(48, 1), filled(16, 2)});
    for (size_t i = 0; i < IMAGE_ENTRY_SIZE; ++i) {
        std::swap(b[IMAGE_HEADER_SIZE + i], b[IMAGE_HEADER_SIZE + IMAGE_ENTRY_SIZE + i]);
    }
    return b;
}

// The file is closed even after a short write; false on a failed open, write or close.
bool write(const std::string& dir, const char* name, const bytes& data) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bytes two = build(2, {filled(64, 1), filled(24, 2)});
    // table-only keeps the header and both entries of `two` but none of the section bytes they
    // point at; short-header ends one byte before a full header.
    const struct {
        const char* name;
        bytes data;
    } seeds[] = {
        {"v2-two-sections", two},
        {"v2-one-section", build(2, {filled(40, 3)})},
        {"v2-empty-section", build(2, {filled(8, 4), bytes{}})},
        {"v2-three-sections", build(2, {filled(20, 5), filled(12, 6), filled(4, 7)})},
        {"v2-swapped-entries", swapped_entries()},
        {"v1-two-sections", build(1, {filled(32, 8), filled(16, 9)})},
        {"table-only", bytes(two.begin(), two.begin() + IMAGE_HEADER_SIZE + 2 * IMAGE_ENTRY_SIZE)},
        {"short-header", bytes(two.begin(), two.begin() + IMAGE_HEADER_SIZE - 1)},
    };
    // Stops at the first failure with status 1, leaving the files already written.
    for (const auto& seed : seeds) {
        if (!write(dir, seed.name, seed.data)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), seed.name);
            return 1;
        }
    }
    return 0;
}
