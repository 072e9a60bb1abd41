#include "device/image_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "device/md5.h"

namespace {

// Sections of a file source are digested in pieces of this size, so a header cannot make the
// reader allocate more than this however large a section it announces.
constexpr size_t kFileChunkSize = 64 * 1024;

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct image_header {
    uint32_t magic;
    uint32_t product_id;
    uint32_t section_count;
};

image_header decode_header(const uint8_t* raw) {
    return {read_le32(raw + IMAGE_MAGIC_OFFSET), read_le32(raw + IMAGE_PRODUCT_ID_OFFSET),
            read_le32(raw + IMAGE_SECTION_COUNT_OFFSET)};
}

// The answer of a container whose every digest matched. The product ID field is 32 bits
// wide but the answer shares an int32 with the status codes: a value with the top bit set
// would read as a status (0xFFFFFFF4 as -12), so such a container is refused instead.
int32_t verdict(const image_header& header) {
    if (header.magic != IMAGE_MAGIC_V2) {
        return DEVICE_ERR_FILE_VERSION_1;
    }
    if (header.product_id > static_cast<uint32_t>(INT32_MAX)) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    return static_cast<int32_t>(header.product_id);
}

// True when [offset, offset + size) lies within `length` bytes; written without the sum so
// that offsets near the top of the range cannot wrap.
bool fits(uint64_t offset, uint64_t size, uint64_t length) {
    return offset <= length && length - offset >= size;
}

// Entries that fit behind the header in `length` bytes.
uint64_t entries_within(uint64_t length) {
    return length < IMAGE_HEADER_SIZE ? 0 : (length - IMAGE_HEADER_SIZE) / IMAGE_ENTRY_SIZE;
}

uint64_t entry_offset(uint64_t index) {
    return IMAGE_HEADER_SIZE + index * IMAGE_ENTRY_SIZE;
}

bool is_file_source(const firmware_source* source) {
    return source->path != nullptr;
}

// One read-only open of an image file for the length of one call.
class image_file {
  public:
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; regular files ignore it.
    explicit image_file(const char* path)
        : fd_(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
    ~image_file() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    image_file(const image_file&) = delete;
    image_file& operator=(const image_file&) = delete;

    bool is_open() const { return fd_ >= 0; }

    // Only regular files are images; anything else reports no size.
    bool size(uint64_t* out) const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            return false;
        }
        *out = static_cast<uint64_t>(st.st_size);
        return true;
    }

    // Exactly `size` bytes at `offset`, or false (error or end of file first).
    bool read_at(uint64_t offset, uint8_t* destination, size_t size) const {
        while (size > 0) {
            ssize_t got = ::pread(fd_, destination, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            destination += got;
            offset += static_cast<uint64_t>(got);
            size -= static_cast<size_t>(got);
        }
        return true;
    }

  private:
    int fd_;
};

// The table may name the same bytes many times over: 2,000 entries of one 4 MiB region in a
// 4 MB file would mean 8 GB of digesting. Each distinct range is digested once, and ranges
// that together cover more bytes than the image holds are refused before any digest: sections
// that each appear once cannot, so the work stays within one pass over the image.
class section_ranges {
  public:
    explicit section_ranges(uint64_t image_size) : image_size_(image_size) {}

    // False when the entry lies outside the image or the distinct ranges outgrow it.
    bool add(const image_section_entry& entry) {
        if (!fits(entry.offset, entry.size, image_size_)) {
            return false;
        }
        if (digests_.try_emplace(key(entry)).second) {
            covered_ += entry.size;
        }
        return covered_ <= image_size_;
    }

    // The digest of the entry's range, computed by `digest` the first time only.
    template <typename Digest>
    bool matches(const image_section_entry& entry, Digest&& digest) {
        known_digest& known = digests_[key(entry)];
        if (!known.computed) {
            if (!digest(entry, known.value)) {
                return false;
            }
            known.computed = true;
        }
        return std::memcmp(known.value, entry.md5, IMAGE_DIGEST_SIZE) == 0;
    }

  private:
    struct known_digest {
        bool computed = false;
        uint8_t value[MD5_DIGEST_BYTES] = {};
    };
    // Every empty range has the same digest, wherever it starts.
    static uint64_t key(const image_section_entry& entry) {
        return entry.size == 0 ? 0 : uint64_t{entry.offset} << 32 | entry.size;
    }

    uint64_t image_size_;
    uint64_t covered_ = 0;
    std::unordered_map<uint64_t, known_digest> digests_;
};

bool finish_digest(md5_stream& stream, uint8_t out[MD5_DIGEST_BYTES]) {
    stream.finish(out);
    return stream.ok();
}

bool file_section_digest(const image_file& file, const image_section_entry& entry, uint8_t* chunk,
                         uint8_t out[MD5_DIGEST_BYTES]) {
    md5_stream stream;
    uint64_t position = entry.offset;
    uint64_t left = entry.size;
    while (left > 0 && stream.ok()) {
        size_t piece = left < kFileChunkSize ? static_cast<size_t>(left) : kFileChunkSize;
        if (!file.read_at(position, chunk, piece)) {
            return false;
        }
        stream.update(chunk, piece);
        position += piece;
        left -= piece;
    }
    return finish_digest(stream, out);
}

bool file_entry(const image_file& file, uint64_t index, image_section_entry* entry) {
    uint8_t raw_entry[IMAGE_ENTRY_SIZE];
    if (!file.read_at(entry_offset(index), raw_entry, sizeof raw_entry)) {
        return false;
    }
    *entry = image_decode_entry(raw_entry);
    return true;
}

int32_t file_product_id(const char* path) {
    image_file file(path);
    if (!file.is_open()) {
        return DEVICE_ERR_FILE_NOT_FOUND;
    }
    uint64_t file_size = 0;
    uint8_t raw_header[IMAGE_HEADER_SIZE];
    if (!file.size(&file_size) || !file.read_at(0, raw_header, sizeof raw_header)) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    const image_header header = decode_header(raw_header);
    if (header.section_count == 0 || entries_within(file_size) < header.section_count) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    section_ranges ranges(file_size);
    image_section_entry entry{};
    for (uint64_t i = 0; i < header.section_count; ++i) {
        if (!file_entry(file, i, &entry) || !ranges.add(entry)) {
            return DEVICE_ERR_INVALID_FIRMWARE;
        }
    }
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kFileChunkSize]);
    if (!chunk) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    auto digest = [&](const image_section_entry& e, uint8_t* out) {
        return file_section_digest(file, e, chunk.get(), out);
    };
    for (uint64_t i = 0; i < header.section_count; ++i) {
        if (!file_entry(file, i, &entry) || !ranges.matches(entry, digest)) {
            return DEVICE_ERR_INVALID_FIRMWARE;
        }
    }
    return verdict(header);
}

int32_t memory_product_id(const uint8_t* data, size_t length) {
    if (data == nullptr || length < IMAGE_HEADER_SIZE) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    const image_header header = decode_header(data);
    if (header.section_count == 0 || entries_within(length) < header.section_count) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    section_ranges ranges(length);
    for (uint64_t i = 0; i < header.section_count; ++i) {
        if (!ranges.add(image_decode_entry(data + entry_offset(i)))) {
            return DEVICE_ERR_INVALID_FIRMWARE;
        }
    }
    auto digest = [data](const image_section_entry& e, uint8_t* out) {
        md5_stream stream;
        stream.update(data + e.offset, e.size);
        return finish_digest(stream, out);
    };
    for (uint64_t i = 0; i < header.section_count; ++i) {
        if (!ranges.matches(image_decode_entry(data + entry_offset(i)), digest)) {
            return DEVICE_ERR_INVALID_FIRMWARE;
        }
    }
    return verdict(header);
}

int32_t file_read(const char* path, uint64_t offset, size_t size, uint8_t* destination) {
    image_file file(path);
    if (!file.is_open()) {
        return DEVICE_ERR_FILE_NOT_FOUND;
    }
    if (size > 0 && destination == nullptr) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    return file.read_at(offset, destination, size) ? DEVICE_OK : DEVICE_ERR_INVALID_FIRMWARE;
}

int32_t memory_read(const uint8_t* data, size_t length, uint64_t offset, size_t size,
                    uint8_t* destination) {
    if (data == nullptr || (destination == nullptr && size > 0) || !fits(offset, size, length)) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    if (size > 0) {
        std::memcpy(destination, data + offset, size);
    }
    return DEVICE_OK;
}

int32_t file_read_table(const char* path, uint8_t* destination, int32_t count) {
    image_file file(path);
    if (!file.is_open()) {
        return DEVICE_ERR_FILE_NOT_FOUND;
    }
    if (count < 0 || (destination == nullptr && count > 0)) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    const size_t bytes = static_cast<size_t>(count) * IMAGE_ENTRY_SIZE;
    if (bytes > 0) {
        std::memset(destination, 0, bytes);
    }
    return file.read_at(IMAGE_HEADER_SIZE, destination, bytes) ? DEVICE_OK
                                                               : DEVICE_ERR_INVALID_FIRMWARE;
}

// The header's section count is not consulted: the caller names how many entries it needs.
int32_t memory_read_table(const uint8_t* data, size_t length, uint8_t* destination, int32_t count) {
    if (count < 0 || length < IMAGE_HEADER_SIZE ||
        entries_within(length) < static_cast<uint64_t>(count)) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    const size_t bytes = static_cast<size_t>(count) * IMAGE_ENTRY_SIZE;
    return memory_read(data, length, IMAGE_HEADER_SIZE, bytes, destination);
}

}  // namespace

image_section_entry image_decode_entry(const uint8_t* raw) {
    image_section_entry entry{};
    std::memcpy(entry.reserved, raw, sizeof entry.reserved);
    entry.offset = read_le32(raw + 8);
    entry.size = read_le32(raw + 12);
    std::memcpy(entry.md5, raw + 16, IMAGE_DIGEST_SIZE);
    return entry;
}

int32_t image_get_product_id(const firmware_source* source) {
    if (source == nullptr) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    if (is_file_source(source)) {
        return file_product_id(source->path);
    }
    return memory_product_id(source->data, source->length);
}

int32_t image_get_section_count(const firmware_source* source) {
    if (source == nullptr) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    uint8_t raw_header[IMAGE_HEADER_SIZE];
    if (is_file_source(source)) {
        image_file file(source->path);
        if (!file.is_open()) {
            return DEVICE_ERR_FILE_NOT_FOUND;
        }
        if (!file.read_at(0, raw_header, sizeof raw_header)) {
            return DEVICE_ERR_INVALID_FIRMWARE;
        }
    } else if (memory_read(source->data, source->length, 0, sizeof raw_header, raw_header) !=
               DEVICE_OK) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    const uint32_t count = decode_header(raw_header).section_count;
    return count > static_cast<uint32_t>(INT32_MAX) ? DEVICE_ERR_INVALID_FIRMWARE
                                                    : static_cast<int32_t>(count);
}

int32_t image_read_section_table(const firmware_source* source, uint8_t* destination,
                                 int32_t count) {
    if (source == nullptr) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    if (is_file_source(source)) {
        return file_read_table(source->path, destination, count);
    }
    return memory_read_table(source->data, source->length, destination, count);
}

int32_t image_read(const firmware_source* source, uint32_t offset, uint32_t size,
                   uint8_t* destination) {
    if (source == nullptr) {
        return DEVICE_ERR_INVALID_FIRMWARE;
    }
    if (is_file_source(source)) {
        return file_read(source->path, offset, size, destination);
    }
    return memory_read(source->data, source->length, offset, size, destination);
}
