// The image container reader over arbitrary bytes in memory. Beyond not crashing, the
// reader must keep its own promises: a product ID only for a container whose every entry
// lies inside the data, reads that succeed only within the data, and the same answers
// from a file holding the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/image_container.h"

namespace {

// Entry counts worth asking for: none, the two the update procedures read, and a few more.
constexpr int32_t kTableCounts[] = {0, 1, 2, 3, 17};

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool is_reader_status(int32_t status) {
    return status == DEVICE_OK || status == DEVICE_ERR_INVALID_FIRMWARE;
}

void check_product_id(const firmware_source& source) {
    const int32_t result = image_get_product_id(&source);
    check(result >= 0 || result == DEVICE_ERR_INVALID_FIRMWARE ||
          result == DEVICE_ERR_FILE_VERSION_1);
    check(result < 0 || source.length >= IMAGE_HEADER_SIZE + IMAGE_ENTRY_SIZE);
}

void check_section_table(const firmware_source& source, std::vector<uint8_t>& scratch) {
    for (int32_t count : kTableCounts) {
        scratch.assign(static_cast<size_t>(count) * IMAGE_ENTRY_SIZE, 0);
        const int32_t result = image_read_section_table(&source, scratch.data(), count);
        check(is_reader_status(result));
        const bool fits =
            source.length >= IMAGE_HEADER_SIZE &&
            (source.length - IMAGE_HEADER_SIZE) / IMAGE_ENTRY_SIZE >= static_cast<size_t>(count);
        check((result == DEVICE_OK) == fits);
    }
}

// Reads every entry the data holds (at most a few) with the offsets and sizes it announces.
void check_reads(const firmware_source& source, std::vector<uint8_t>& scratch) {
    constexpr size_t kMaxEntries = 4;
    for (size_t i = 0; i < kMaxEntries; ++i) {
        const size_t at = IMAGE_HEADER_SIZE + i * IMAGE_ENTRY_SIZE;
        if (at > source.length || source.length - at < IMAGE_ENTRY_SIZE) {
            break;
        }
        const image_section_entry e = image_decode_entry(source.data + at);
        // The reader must refuse a size beyond the data before it touches the destination,
        // so a destination of the data's length is always large enough.
        scratch.assign(source.length, 0);
        const int32_t result = image_read(&source, e.offset, e.size, scratch.data());
        check(is_reader_status(result));
        check(result != DEVICE_OK ||
              (e.offset <= source.length && source.length - e.offset >= e.size));
    }
}

// One scratch file per process, rewritten for every input.
class scratch_file {
  public:
    scratch_file() {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                "/fuzz_image_container.XXXXXX";
        fd_ = ::mkstemp(path_.data());
        check(fd_ >= 0);
    }
    ~scratch_file() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    firmware_source hold(const uint8_t* data, size_t size) {
        check(::pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size));
        check(::ftruncate(fd_, static_cast<off_t>(size)) == 0);
        return {path_.c_str(), nullptr, 0};
    }

  private:
    std::string path_;
    int fd_ = -1;
};

// A file and memory holding the same bytes give the same answers. Reading nothing past the
// end is where they may differ: a file read there reads nothing and succeeds, while memory
// refuses a position outside the data (a zero-size read beyond it, an empty table read
// from data shorter than the header).
void check_file_agrees(const firmware_source& memory, std::vector<uint8_t>& scratch) {
    static scratch_file file;
    const firmware_source on_disk = file.hold(memory.data, memory.length);
    check(image_get_product_id(&on_disk) == image_get_product_id(&memory));
    for (int32_t count : kTableCounts) {
        if (count == 0 && memory.length < IMAGE_HEADER_SIZE) {
            continue;
        }
        scratch.assign(static_cast<size_t>(count) * IMAGE_ENTRY_SIZE, 0);
        check(image_read_section_table(&on_disk, scratch.data(), count) ==
              image_read_section_table(&memory, scratch.data(), count));
    }
    if (memory.length >= IMAGE_HEADER_SIZE + IMAGE_ENTRY_SIZE) {
        const image_section_entry e = image_decode_entry(memory.data + IMAGE_HEADER_SIZE);
        if (e.size > 0 || e.offset <= memory.length) {
            scratch.assign(memory.length, 0);
            check(image_read(&on_disk, e.offset, e.size, scratch.data()) ==
                  image_read(&memory, e.offset, e.size, scratch.data()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) {
        const firmware_source empty{nullptr, nullptr, 0};
        check(image_get_product_id(&empty) == DEVICE_ERR_INVALID_FIRMWARE);
        return 0;
    }
    const firmware_source source{nullptr, data, size};
    std::vector<uint8_t> scratch;
    check_product_id(source);
    check_section_table(source, scratch);
    if (size >= IMAGE_HEADER_SIZE) {
        check_reads(source, scratch);
    }
    check_file_agrees(source, scratch);
    return 0;
}
