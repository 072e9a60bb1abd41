// Shared fixture of the device family tests: a virtual headset on the simulated bus, the
// virtual clock, captured console output and image builders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/device_commands.h"
#include "device/device_console.h"
#include "device/device_registry.h"
#include "device/image_writer.h"
#include "sim/firmware_marker.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"
#include "sim/virtual_headset.h"

// Collects the progress output of the device link for exact comparison.
class ConsoleCapture {
  public:
    // open_memstream owns a growing buffer and publishes its address and length through data_ and
    // size_; pointing the device console at the stream sends all progress output into that buffer.
    ConsoleCapture() : stream_(open_memstream(&data_, &size_)) {
        device_console_redirect(stream_, nullptr);
    }
    // The console is pointed away before the stream closes, so nothing writes to a closed stream;
    // the buffer is freed only after fclose, because the stream may still update data_ when it
    // closes.
    ~ConsoleCapture() {
        device_console_redirect(nullptr, nullptr);
        std::fclose(stream_);
        std::free(data_);
    }
    // A copy would share the stream and buffer, and both destructors would close and free them.
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Without the fflush, data_ and size_ need not yet cover the latest output, since
    // open_memstream updates them on flush or close.
    std::string text() {
        std::fflush(stream_);
        return std::string(data_, size_);
    }

  private:
    // data_ and size_ are declared before stream_, so their default initializers run before the
    // open_memstream call in the constructor and cannot overwrite what the stream writes into
    // them.
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* stream_;
};

// One device slot call: what it sends and what it decodes.
struct SlotCase {
    // Used as the SCOPED_TRACE label, so a failure names its case.
    std::string name;
    // Calls the slot; renders what it decoded into `decoded`.
    std::function<int32_t(std::string& decoded)> call;
    // The requests it must send: command code, then the parameters (the rest is zero).
    std::vector<std::vector<uint8_t>> requests;
    // The expected rendering, compared with what `call` writes into its argument.
    std::string decoded;
};

// headset_ is declared after the clock, bus and console capture, so it is destroyed before them.
class HeadsetTest : public ::testing::Test {
  protected:
    // Replaces any headset plugged earlier; the previous one is destroyed when the pointer is
    // reassigned.
    VirtualHeadset& plug(const VirtualHeadsetConfig& config) {
        headset_ = std::make_unique<VirtualHeadset>(config);
        return *headset_;
    }
    VirtualHeadset& headset() { return *headset_; }

    // Requests recorded with this command code, in order.
    std::vector<std::vector<uint8_t>> requests_of(uint8_t command) const {
        // Byte 0 of a recorded request is the report byte and byte 1 the command, so requests
        // shorter than two bytes are skipped.
        std::vector<std::vector<uint8_t>> found;
        for (auto& request : headset_->requests()) {
            if (request.size() > 1 && request[1] == command) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Recorded requests are cleared before each case, so only that case's frames are compared.
    // Each expected request becomes a 1023-byte frame: 0x01, then the listed bytes, then zeros;
    // {0x61, 0xAB, 0xCD} gives 01 61 AB CD followed by 1019 zeros.
    void run_slot_cases(const std::vector<SlotCase>& cases) {
        for (const SlotCase& c : cases) {
            SCOPED_TRACE(c.name);
            headset_->clearRequests();
            std::string decoded;
            EXPECT_EQ(c.call(decoded), 0);
            EXPECT_EQ(decoded, c.decoded);
            std::vector<std::vector<uint8_t>> expected;
            for (const auto& request : c.requests) {
                std::vector<uint8_t> frame(1023, 0);
                frame[0] = 0x01;
                std::copy(request.begin(), request.end(), frame.begin() + 1);
                expected.push_back(frame);
            }
            EXPECT_EQ(headset_->requests(), expected);
        }
    }

    VirtualClock clock_;
    SimulatedBus bus_;
    ConsoleCapture console_;
    std::unique_ptr<VirtualHeadset> headset_;
};

// Bytes that differ from their neighbours, so a shifted or repeated block shows.
inline std::vector<uint8_t> test_pattern(size_t size, uint8_t seed) {
    // Byte i is seed + 7i + i/251, truncated to eight bits. 7i alone repeats every 256 bytes; the
    // i/251 term shifts each later run. With seed 0x11: byte 0 is 0x11, byte 1 is 0x18, and byte
    // 251 is 17 + 1757 + 1 = 1775, which is 0xEF.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    }
    return bytes;
}

// A firmware section the virtual headset adopts `version` from.
inline std::vector<uint8_t> test_firmware(size_t size, const sim_firmware_version& version) {
    // When size is smaller than the version record, no record is written and the section is the
    // pattern alone.
    std::vector<uint8_t> bytes = test_pattern(size, 0x11);
    std::vector<uint8_t> record = sim_version_record(version);
    if (size >= record.size()) {
        std::copy(record.begin(), record.end(), bytes.end() - static_cast<long>(record.size()));
    }
    return bytes;
}

inline std::vector<uint8_t> test_image(uint16_t product_id, const std::vector<uint8_t>& firmware,
                                       const std::vector<uint8_t>& prompts,
                                       int format_version = 2) {
    // Firmware is the first section and prompts the second; the image header takes the format
    // version (2 unless given) and the product.
    image_section_input sections[] = {{firmware.data(), firmware.size()},
                                      {prompts.data(), prompts.size()}};
    return image_build({format_version, product_id}, sections, 2);
}

inline firmware_source memory_source(const std::vector<uint8_t>& image) {
    // The source points into `image`, so that vector must outlive it.
    return {nullptr, image.data(), image.size()};
}

inline std::string dots(int count) {
    return std::string(static_cast<size_t>(count), '.');
}

// A data block frame: command, length high byte first, the data, zeros to the end.
inline void expect_block(const std::vector<uint8_t>& frame, uint8_t command, const uint8_t* data,
                         size_t n) {
    // The length sits in bytes 2 and 3, high byte first: n = 300 gives 0x01 then 0x2C. The data
    // starts at byte 4, so n can be at most 1019.
    ASSERT_EQ(frame.size(), 1023u);
    EXPECT_EQ(frame[0], 0x01);
    EXPECT_EQ(frame[1], command);
    EXPECT_EQ(frame[2], n >> 8);
    EXPECT_EQ(frame[3], n & 0xFF);
    EXPECT_TRUE(std::equal(data, data + n, frame.begin() + 4));
    EXPECT_TRUE(std::all_of(frame.begin() + 4 + static_cast<long>(n), frame.end(),
                            [](uint8_t b) { return b == 0; }));
}

// Two upper-case hex digits per byte; piece has room for both and the terminating zero.
inline std::string hex_bytes(const uint8_t* data, size_t n) {
    std::string text;
    char piece[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(piece, sizeof piece, "%02X", data[i]);
        text += piece;
    }
    return text;
}

// The slots both families fill alike. The virtual headset answers the value commands with
// payload bytes counting up from 0x10 ([3] = 0x10, [4] = 0x11, ...).
inline std::vector<SlotCase> common_slot_cases(const device_command_table& table,
                                               uint16_t product) {
    // Adapters that fit each slot's signature to SlotCase::call: plain passes only the product,
    // send16 also sends 0xABCD, which shows in the request as AB CD, and read16 renders the value
    // it reads in decimal.
    auto plain = [product](auto slot_fn) {
        return [slot_fn, product](std::string&) { return slot_fn(product); };
    };
    auto send16 = [product](auto slot_fn) {
        return [slot_fn, product](std::string&) { return slot_fn(product, 0xABCD); };
    };
    auto read16 = [product](auto slot_fn) {
        return [slot_fn, product](std::string& decoded) {
            uint16_t value = 0;
            int32_t status = slot_fn(product, &value);
            decoded = std::to_string(value);
            return status;
        };
    };
    // Expected values follow from payload bytes 0x10, 0x11, 0x12, 0x13: 0x60 reads them low byte
    // first as 0x1110, 0x65 high byte first as 0x1011, 0x68 takes four bytes high first as
    // 0x10111213, and 0x69 takes 0x1011 as its value, then 0x12 and 0x13.
    return {
        {"address",
         [fn = device_table_get<SLOT_READ_BT_ADDRESS>(table), product](std::string& decoded) {
             // Twelve hex digits of the address plus the terminating zero.
             char text[13];
             int32_t status = fn(product, text, sizeof text);
             decoded = text;
             return status;
         },
         {{0x02}},
         "001A7DDA7113"},
        {"version",
         [fn = device_table_get<SLOT_READ_FIRMWARE_VERSION>(table), product](std::string& decoded) {
             char text[32];
             int32_t status = fn(product, text, sizeof text);
             decoded = text;
             return status;
         },
         {{0x01}},
         "v1.0.0build1"},
        {"command 0x0B", plain(device_table_get<SLOT_COMMAND_0B>(table)), {{0x0B}}, ""},
        {"command 0x46", plain(device_table_get<SLOT_COMMAND_46>(table)), {{0x46}}, ""},
        {"0x60 low byte first",
         read16(device_table_get<SLOT_READ_VALUE_60>(table)),
         {{0x60}},
         std::to_string(0x1110)},
        {"0x65 high byte first",
         read16(device_table_get<SLOT_READ_VALUE_65>(table)),
         {{0x65}},
         std::to_string(0x1011)},
        {"0x61", send16(device_table_get<SLOT_SEND_VALUE_61>(table)), {{0x61, 0xAB, 0xCD}}, ""},
        {"0x63", send16(device_table_get<SLOT_SEND_VALUE_63>(table)), {{0x63, 0xAB, 0xCD}}, ""},
        {"0x62",
         [fn = device_table_get<SLOT_SEND_BYTES_62>(table), product](std::string&) {
             return fn(product, 0x5A, 0xA5);
         },
         {{0x62, 0x5A, 0xA5}},
         ""},
        {"0x68",
         [fn = device_table_get<SLOT_READ_VALUE_68>(table), product](std::string& decoded) {
             int32_t value = 0;
             int32_t status = fn(product, &value);
             decoded = std::to_string(value);
             return status;
         },
         {{0x68}},
         std::to_string(0x10111213)},
        {"0x69",
         [fn = device_table_get<SLOT_READ_VALUE_69>(table), product](std::string& decoded) {
             device_value_pair pair{};
             int32_t status = fn(product, &pair);
             decoded = std::to_string(pair.value) + " " + std::to_string(pair.first) + " " +
                       std::to_string(pair.second);
             return status;
         },
         {{0x69}},
         std::to_string(0x1011) + " " + std::to_string(0x12) + " " + std::to_string(0x13)},
    };
}

// Reads an indexed record into a buffer of n bytes prefilled with 0xEE.
template <typename Fn>
std::function<int32_t(std::string&)> record_call(Fn slot_fn, uint16_t product, uint8_t index,
                                                 size_t n) {
    // The buffer is prefilled with 0xEE, so any byte the slot leaves unwritten shows as EE in the
    // hex rendering.
    return [slot_fn, product, index, n](std::string& decoded) {
        std::vector<uint8_t> out(n, 0xEE);
        int32_t status = slot_fn(product, index, out.data(), out.size());
        decoded = hex_bytes(out.data(), out.size());
        return status;
    };
}

// The slots the family has, exactly.
inline std::vector<int> filled_slots(const device_command_table& table) {
    // Indices come out in ascending order, so a test can compare the list with its expected slots
    // exactly.
    std::vector<int> slots;
    for (int slot = 0; slot < static_cast<int>(DEVICE_COMMAND_SLOTS); ++slot) {
        if (table.slots[slot] != nullptr) {
            slots.push_back(slot);
        }
    }
    return slots;
}
