/*
 * Checks the firmware image container reader against two kinds of source: images built by
 * image_build or patched through little-endian helpers, stored either in memory or in a temporary
 * file. Every case in kProductIdCases must make image_get_product_id return either the product ID
 * or one exact error status. The typed tests run once per backing, so memory and file sources must
 * give the same answers. Other tests cover section-table reads, bounded reads, null and missing
 * sources, digests of sections larger than a file read, and the streaming MD5 against whole-buffer
 * digests.
 */
#include "device/image_container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "device/image_writer.h"
#include "device/md5.h"

namespace {

using bytes = std::vector<uint8_t>;

// The product ID written into every built header and expected back from a valid image.
constexpr uint16_t kProduct = 0x3350;
constexpr size_t kEntry0 = IMAGE_HEADER_SIZE;
constexpr size_t kEntry1 = IMAGE_HEADER_SIZE + IMAGE_ENTRY_SIZE;
// Byte positions inside one table entry where the tests patch the section offset, size and digest.
constexpr size_t kOffsetField = 8;
constexpr size_t kSizeField = 12;
constexpr size_t kDigestField = 16;

// The top byte is widened to uint32_t before the shift because a promoted int byte of 0x80 or more
// shifted left by 24 would leave int range. For example, bytes 10 00 00 80 read as 0x80000010.
uint32_t get_le32(const bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Inverse of get_le32, low byte first; the bytes at through at + 3 must already exist in b.
void put_le32(bytes& b, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15, and so on; a moved or altered byte
// therefore changes the digest.
bytes pattern(size_t size, uint8_t seed) {
    bytes b(size);
    for (size_t i = 0; i < size; ++i) {
        b[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return b;
}

// inputs only borrows pointers into sections, which stay alive until image_build returns. A format
// of 1 produces an image that the reader reports as version 1.
bytes build(const std::vector<bytes>& sections, int format = 2) {
    std::vector<image_section_input> inputs;
    for (const bytes& s : sections) {
        inputs.push_back({s.data(), s.size()});
    }
    return image_build({format, kProduct}, inputs.data(), inputs.size());
}

// Firmware and voice prompts, as both update procedures expect.
bytes two_sections(int format = 2) {
    // Section 0 holds 100 bytes and section 1 holds 40; the layout test shows section 1 starting
    // where section 0 ends.
    return build({pattern(100, 1), pattern(40, 9)}, format);
}

// One block of data named by many entries, entry i covering [starts[i], starts[i] + size),
// each with its right digest.
bytes shared_ranges(const std::vector<uint32_t>& starts, uint32_t size, size_t data_size) {
    // Built by hand because image_build places sections end to end, while here every entry points
    // into one shared block. With starts {0, 100}, size 300 and 1000 bytes of data, the entries
    // name [data_at, data_at + 300) and [data_at + 100, data_at + 400). Each starts[i] + size must
    // not exceed data_size.
    const size_t data_at = IMAGE_HEADER_SIZE + starts.size() * IMAGE_ENTRY_SIZE;
    bytes b(data_at, 0);
    put_le32(b, IMAGE_MAGIC_OFFSET, IMAGE_MAGIC_V2);
    put_le32(b, IMAGE_PRODUCT_ID_OFFSET, kProduct);
    put_le32(b, IMAGE_SECTION_COUNT_OFFSET, static_cast<uint32_t>(starts.size()));
    const bytes data = pattern(data_size, 5);
    b.insert(b.end(), data.begin(), data.end());
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t entry = kEntry0 + i * IMAGE_ENTRY_SIZE;
        put_le32(b, entry + kOffsetField, static_cast<uint32_t>(data_at + starts[i]));
        put_le32(b, entry + kSizeField, size);
        // Each entry gets the digest of its own range, so only the way the ranges overlap can make
        // such an image fail.
        md5_digest(b.data() + data_at + starts[i], size, b.data() + entry + kDigestField);
    }
    return b;
}

bytes prefix(const bytes& image, size_t length) {
    // length must not exceed image.size().
    return bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
}

// Puts the image behind a firmware_source: in memory, or in a file written for the test.
struct memory_image {
    bytes data;
    void store(const bytes& image) { data = image; }
    // The source borrows data's buffer, so a source taken before a later store() must not be used.
    firmware_source source() const { return {nullptr, data.data(), data.size()}; }
};

struct file_image {
    std::string path;
    file_image()
        : path(::testing::TempDir() + "image_container_" + std::to_string(::getpid()) + ".bin") {}
    ~file_image() { std::remove(path.c_str()); }
    void store(const bytes& image) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // An ASSERT here returns only from store(), not from the calling test.
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    // A file source carries only the path, so each read sees whatever store() last wrote there.
    firmware_source source() const { return {path.c_str(), nullptr, 0}; }
};

template <typename Backing>
class ImageSource : public ::testing::Test {
  protected:
    // Replaces the backing's contents and returns a source for them; each typed test runs once per
    // entry in Backings.
    firmware_source store(const bytes& image) {
        backing_.store(image);
        return backing_.source();
    }
    Backing backing_;
};

using Backings = ::testing::Types<memory_image, file_image>;
class BackingNames {
  public:
    template <typename T>
    static std::string GetName(int) {
        // Names the typed instances Memory and File in test output.
        return std::is_same_v<T, memory_image> ? "Memory" : "File";
    }
};
TYPED_TEST_SUITE(ImageSource, Backings, BackingNames);

struct product_id_case {
    const char* name;
    std::function<bytes()> image;
    // Either the product ID or a DEVICE_ERR status, since both come back through the same int32_t.
    int32_t expected;
};

const product_id_case kProductIdCases[] = {
    {"valid version 2", [] { return two_sections(); }, kProduct},
    {"35 bytes", [] { return prefix(two_sections(), 35); }, DEVICE_ERR_INVALID_FIRMWARE},
    {"header without its table", [] { return prefix(two_sections(), 36); },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"zero section count",
     [] {
         bytes b = two_sections();
         // The rest of the image stays valid, so the refusal comes from the count alone: an image
         // must list at least one section.
         put_le32(b, IMAGE_SECTION_COUNT_OFFSET, 0);
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"table beyond the data",
     [] {
         bytes b = two_sections();
         // A table this long cannot fit in any image, so the count has to be refused before the
         // table is read.
         put_le32(b, IMAGE_SECTION_COUNT_OFFSET, 0xFFFFFFFF);
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"section beyond the data",
     [] {
         bytes b = two_sections();
         // Growing the last section by one byte makes it end one byte past the data.
         put_le32(b, kEntry1 + kSizeField, get_le32(b, kEntry1 + kSizeField) + 1);
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"last section one byte short",
     [] {
         bytes b = two_sections();
         // The same overrun as the case above, reached from the data side.
         b.pop_back();
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"trailing bytes after the sections",
     [] {
         bytes b = two_sections();
         // Bytes after the last named range are accepted, because only the ranges the entries name
         // are checked.
         b.resize(b.size() + 5, 0xEE);
         return b;
     },
     kProduct},
    {"one byte of section 1 changed",
     [] {
         bytes b = two_sections();
         // Flips one bit three bytes into section 1, so the stored digest no longer matches.
         b[get_le32(b, kEntry1 + kOffsetField) + 3] ^= 0x01;
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"digest of section 0 changed",
     [] {
         bytes b = two_sections();
         b[kEntry0 + kDigestField + 15] ^= 0x80;
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"magic 0 is version 1", [] { return two_sections(1); }, DEVICE_ERR_FILE_VERSION_1},
    {"any other magic is version 1",
     [] {
         bytes b = two_sections();
         // Any magic other than the version-2 magic is reported as version 1 rather than as
         // invalid.
         put_le32(b, IMAGE_MAGIC_OFFSET, IMAGE_MAGIC_V2 ^ 1);
         return b;
     },
     DEVICE_ERR_FILE_VERSION_1},
    {"product ID that would read as a status",
     [] {
         bytes b = two_sections();
         // Read as int32_t this value is negative, so returning it could not be told apart from an
         // error status; the image is refused instead.
         put_le32(b, IMAGE_PRODUCT_ID_OFFSET, 0xFFFFFFF4);
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"damaged version 1",
     [] {
         bytes b = two_sections(1);
         // Damage outranks the version report: a version-1 image is reported as version 1 only
         // while it is otherwise intact.
         b.back() ^= 0x01;
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"empty section with the empty digest",
     [] {
         // A zero-length section is allowed as long as its digest is the digest of no bytes.
         return build({pattern(10, 3), bytes{}});
     },
     kProduct},
    {"sections in any order, sharing bytes",
     [] {
         bytes b = two_sections();
         // Entry 1 now describes the same bytes as entry 0, entry 0 those of entry 1.
         bytes e0(b.begin() + kEntry0, b.begin() + kEntry1);
         std::copy(b.begin() + kEntry1, b.begin() + kEntry1 + IMAGE_ENTRY_SIZE,
                   b.begin() + kEntry0);
         // After the swap the entries no longer follow the data order, yet each entry still
         // matches its own bytes.
         std::copy(e0.begin(), e0.end(), b.begin() + kEntry1);
         return b;
     },
     kProduct},
    // The digests are worked once per distinct range: a table that names the same bytes
    // thousands of times costs no more than naming them once.
    {"2,000 entries naming the same bytes",
     [] { return shared_ranges(std::vector<uint32_t>(2000, 0), 4096, 4096); }, kProduct},
    {"a repeated entry with another digest",
     [] {
         bytes b = shared_ranges(std::vector<uint32_t>(20, 0), 4096, 4096);
         // Entry 7 names the same range as the other 19 entries; changing only its digest must
         // still fail, so every entry's digest is compared.
         b[kEntry0 + 7 * IMAGE_ENTRY_SIZE + kDigestField] ^= 0x01;
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    // Distinct ranges that together cover more bytes than the image holds would each need
    // digesting (2,000 of them over 4 MiB took 22 s); no image of sections that each appear
    // once has them.
    {"shifted ranges covering more than the image",
     [] {
         // The four 1000-byte ranges cover 4000 bytes in total over only 1003 bytes of data, so
         // the image is refused although every digest matches.
         return shared_ranges({0, 1, 2, 3}, 1000, 1003);
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"overlapping ranges within the image's size",
     [] {
         // Two 300-byte ranges that overlap by 200 bytes cover 600 bytes out of 1000, so overlap
         // by itself is allowed.
         return shared_ranges({0, 100}, 300, 1000);
     },
     kProduct},
    // Offsets near the top of the 32-bit range must not wrap past the bound check.
    {"offset near UINT32_MAX",
     [] {
         bytes b = two_sections();
         // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would pass a naive end check.
         put_le32(b, kEntry1 + kOffsetField, 0xFFFFFFF0);
         put_le32(b, kEntry1 + kSizeField, 0x20);
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
    {"size near UINT32_MAX",
     [] {
         bytes b = two_sections();
         // 0x10 + 0xFFFFFFF8 wraps to 0x8 in 32 bits.
         put_le32(b, kEntry1 + kOffsetField, 0x10);
         put_le32(b, kEntry1 + kSizeField, 0xFFFFFFF8);
         return b;
     },
     DEVICE_ERR_INVALID_FIRMWARE},
};

TYPED_TEST(ImageSource, ProductIdFollowsEveryContainerRule) {
    for (const product_id_case& c : kProductIdCases) {
        SCOPED_TRACE(c.name);
        // Every case is built fresh and stored into the backing, replacing the previous image.
        const firmware_source source = this->store(c.image());
        EXPECT_EQ(image_get_product_id(&source), c.expected);
    }
}

TYPED_TEST(ImageSource, SectionTableNeedsOnlyTheRequestedEntries) {
    // The header's count says 0: the table read ignores it.
    bytes image = two_sections();
    // The image is cut to the header plus exactly two entries, with a count of 0, so only the
    // requested number of entries matters.
    put_le32(image, IMAGE_SECTION_COUNT_OFFSET, 0);
    image.resize(IMAGE_HEADER_SIZE + 2 * IMAGE_ENTRY_SIZE);

    firmware_source source = this->store(image);
    // Prefilled with 0xAA so that any entry byte left unwritten would show up in the comparison.
    bytes table(2 * IMAGE_ENTRY_SIZE, 0xAA);
    ASSERT_EQ(image_read_section_table(&source, table.data(), 2), DEVICE_OK);
    EXPECT_EQ(table, bytes(image.begin() + kEntry0, image.end()));

    // One byte short of two entries: a request for two entries fails, one still fits, and a
    // negative count is refused.
    image.pop_back();
    source = this->store(image);
    EXPECT_EQ(image_read_section_table(&source, table.data(), 2), DEVICE_ERR_INVALID_FIRMWARE);
    EXPECT_EQ(image_read_section_table(&source, table.data(), 1), DEVICE_OK);
    EXPECT_EQ(image_read_section_table(&source, table.data(), -1), DEVICE_ERR_INVALID_FIRMWARE);
}

TYPED_TEST(ImageSource, TableEntriesDecodeToTheBuiltLayout) {
    const bytes first = pattern(100, 1);
    const bytes second = pattern(40, 9);
    const firmware_source source = this->store(build({first, second}));

    uint8_t table[2 * IMAGE_ENTRY_SIZE];
    ASSERT_EQ(image_read_section_table(&source, table, 2), DEVICE_OK);
    const image_section_entry e0 = image_decode_entry(table);
    const image_section_entry e1 = image_decode_entry(table + IMAGE_ENTRY_SIZE);
    // The first section starts right after a two-entry table.
    EXPECT_EQ(e0.offset, IMAGE_HEADER_SIZE + 2 * IMAGE_ENTRY_SIZE);
    EXPECT_EQ(e0.size, first.size());
    EXPECT_EQ(e1.offset, e0.offset + e0.size);
    EXPECT_EQ(e1.size, second.size());

    bytes read_back(e1.size);
    ASSERT_EQ(image_read(&source, e1.offset, e1.size, read_back.data()), DEVICE_OK);
    EXPECT_EQ(read_back, second);
    uint8_t digest[MD5_DIGEST_BYTES];
    md5_digest(second.data(), second.size(), digest);
    EXPECT_EQ(0, std::memcmp(digest, e1.md5, sizeof digest));
}

TYPED_TEST(ImageSource, ReadStaysWithinTheData) {
    const bytes image = two_sections();
    const firmware_source source = this->store(image);
    const auto length = static_cast<uint32_t>(image.size());
    uint8_t out[8] = {};

    // A zero-length read exactly at the end is allowed; one byte further, at length - 7 for 8
    // bytes, is refused.
    EXPECT_EQ(image_read(&source, length, 0, out), DEVICE_OK);
    EXPECT_EQ(image_read(&source, length - 8, 8, out), DEVICE_OK);
    EXPECT_EQ(0, std::memcmp(out, image.data() + length - 8, 8));
    EXPECT_EQ(image_read(&source, length - 7, 8, out), DEVICE_ERR_INVALID_FIRMWARE);
    // 0xFFFFFFF8 + 8 wraps to 0 in 32 bits, so this checks that the end bound does not wrap.
    EXPECT_EQ(image_read(&source, 0xFFFFFFF8, 8, out), DEVICE_ERR_INVALID_FIRMWARE);
}

TEST(ImageContainer, NullSourceIsInvalid) {
    uint8_t out[IMAGE_ENTRY_SIZE];
    EXPECT_EQ(image_get_product_id(nullptr), DEVICE_ERR_INVALID_FIRMWARE);
    EXPECT_EQ(image_read_section_table(nullptr, out, 1), DEVICE_ERR_INVALID_FIRMWARE);
    EXPECT_EQ(image_read(nullptr, 0, 1, out), DEVICE_ERR_INVALID_FIRMWARE);
}

TEST(ImageContainer, MissingFileIsNotFound) {
    const std::string path = ::testing::TempDir() + "no_such_image.bin";
    const firmware_source source{path.c_str(), nullptr, 0};
    uint8_t out[IMAGE_ENTRY_SIZE];
    EXPECT_EQ(image_get_product_id(&source), DEVICE_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(image_read_section_table(&source, out, 1), DEVICE_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(image_read(&source, 0, 1, out), DEVICE_ERR_FILE_NOT_FOUND);
}

TEST(ImageContainer, MemorySourceWithoutDataIsInvalid) {
    // The length is non-zero but the pointer is null; even the zero-length read below fails, so
    // the missing pointer is refused before any length is considered.
    const firmware_source source{nullptr, nullptr, 64};
    uint8_t out[IMAGE_ENTRY_SIZE];
    EXPECT_EQ(image_get_product_id(&source), DEVICE_ERR_INVALID_FIRMWARE);
    EXPECT_EQ(image_read_section_table(&source, out, 1), DEVICE_ERR_INVALID_FIRMWARE);
    EXPECT_EQ(image_read(&source, 0, 0, out), DEVICE_ERR_INVALID_FIRMWARE);
}

// Sections larger than one read chunk of a file source, with the mismatch in the last chunk.
TEST(ImageContainer, FileDigestSpansReadChunks) {
    file_image file;
    bytes image = build({pattern(200 * 1024 + 3, 5), pattern(1, 2)});
    file.store(image);
    const firmware_source source = file.source();
    EXPECT_EQ(image_get_product_id(&source), kProduct);

    // Flips the second-to-last byte of the 200 KiB + 3 byte section 0, whose data starts right
    // after the two-entry table.
    image[IMAGE_HEADER_SIZE + 2 * IMAGE_ENTRY_SIZE + 200 * 1024 + 1] ^= 0x40;
    // Rewrites the same path, so the existing source reads the changed bytes.
    file.store(image);
    EXPECT_EQ(image_get_product_id(&source), DEVICE_ERR_INVALID_FIRMWARE);
}

TEST(Md5, MatchesReferenceDigestsWholeAndInPieces) {
    struct vector_case {
        std::string input;
        const char* hex;
    };
    const vector_case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    auto hex = [](const uint8_t* d) {
        std::string s;
        char buf[3];
        for (size_t i = 0; i < MD5_DIGEST_BYTES; ++i) {
            std::snprintf(buf, sizeof buf, "%02x", d[i]);
            s += buf;
        }
        return s;
    };
    for (const vector_case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto* data = reinterpret_cast<const uint8_t*>(c.input.data());
        uint8_t whole[MD5_DIGEST_BYTES];
        md5_digest(data, c.input.size(), whole);
        EXPECT_EQ(hex(whole), c.hex);

        md5_stream stream;
        // Splits the input into two updates: "abc" goes in as 1 and 2 bytes, and the empty input
        // as two zero-length updates.
        const size_t half = c.input.size() / 2;
        stream.update(data, half);
        stream.update(data + half, c.input.size() - half);
        uint8_t pieces[MD5_DIGEST_BYTES];
        stream.finish(pieces);
        // ok() is checked after finish() so that a stream failing partway would not pass on its
        // digest alone.
        EXPECT_TRUE(stream.ok());
        EXPECT_EQ(hex(pieces), c.hex);
    }
}

}  // namespace
