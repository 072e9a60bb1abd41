// Firmware image files for the programs' tests, in a temporary folder of their own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/image_writer.h"
#include "sim/firmware_marker.h"

class TestImages {
  public:
    // A folder named after `prefix` and this process, removed with the object.
    explicit TestImages(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~TestImages() { std::filesystem::remove_all(dir_); }
    TestImages(const TestImages&) = delete;
    TestImages& operator=(const TestImages&) = delete;

    // Writes `name`: 1500 bytes of firmware ending in the version record of 1.1.0build4 (which
    // a virtual headset reports once it installed it), then 300 bytes of voice prompts.
    // Returns its path.
    std::string write(const std::string& name, const image_layout& layout) const {
        std::vector<uint8_t> firmware(1500, 0x11);
        const std::vector<uint8_t> record = sim_version_record({1, 1, 2, 0, 4});
        firmware.insert(firmware.end(), record.begin(), record.end());
        const std::vector<uint8_t> prompts(300, 0x22);
        const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                                {prompts.data(), prompts.size()}};
        const std::vector<uint8_t> bytes = image_build(layout, sections, 2);
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // Where `name` is (or would be) in the folder.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
};
