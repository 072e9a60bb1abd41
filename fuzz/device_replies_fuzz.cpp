// What a headset sends back is outside input. A scripted headset on the simulated backend
// answers every request the way the input says (well-formed or raw reports, several or none,
// an input error, leaving the bus, absence from the next searches) and the device link runs
// one of its operations against it: the version, model-name and language exchanges, both
// families' installations, or raw transport exchanges. Whatever the replies, the operation
// ends with a status of the closed set, frees every device context, and reports success only
// when the host really did its part: an installation sent every byte of its sections, then
// the apply and the result query; a language change sent the language.
//
// Input: byte 0 picks the operation, byte 1 is a parameter (language ID, raw commands); then,
// per request the headset receives, one control byte and what it calls for (see the bits
// below).
// Past the end of the input every request gets a plain "done" reply of its own command.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_commands.h"
#include "device/device_console.h"
#include "device/device_registry.h"
#include "device/hid_sim.h"
#include "device/hid_transport.h"
#include "device/image_writer.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"

namespace {

constexpr uint16_t kQccProduct = 0x3350;
constexpr uint16_t kLegacyProduct = 0x5410;

constexpr uint8_t kCmdVersion = 0x01;
constexpr uint8_t kCmdWriteAttribute = 0x04;
constexpr uint8_t kCmdPrepare = 0x05;
constexpr uint8_t kCmdBlock = 0x06;
constexpr uint8_t kCmdApply = 0x08;
constexpr uint8_t kCmdResult = 0x0A;
constexpr uint8_t kCmdLastBlockOrModeChange = 0x0E;
constexpr size_t kWrittenLanguageOffset = 7;
constexpr size_t kBlockDataOffset = 4;
constexpr size_t kMaxBlockData = 1019;

// Control byte of one answer.
constexpr uint8_t kReportCountMask = 0x03;  // 0 to 3 reports
constexpr uint8_t kFramed = 0x04;           // reports are 0x02, the command, a status, payload
constexpr uint8_t kInputError = 0x08;       // then a platform input error
constexpr uint8_t kRemoval = 0x10;          // then the device's removal
constexpr uint8_t kAbsent = 0x20;           // absent from the next (next byte % 8) searches
// With no report, no error and no removal: stay silent (the wait runs out, which costs real
// milliseconds even in virtual time); without this bit a plain "done" reply goes back.
constexpr uint8_t kSilent = 0x40;
constexpr size_t kMaxReportLength = 96;

constexpr size_t kFirmwareSize = 2 * kMaxBlockData + 17;  // three blocks, the last short
constexpr size_t kPromptsSize = 41;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 13);
    }
    return bytes;
}

struct Images {
    std::vector<uint8_t> firmware = pattern(kFirmwareSize, 0x21);
    std::vector<uint8_t> prompts = pattern(kPromptsSize, 0x42);
    std::vector<uint8_t> qcc = build(kQccProduct);
    std::vector<uint8_t> legacy = build(kLegacyProduct);

    std::vector<uint8_t> build(uint16_t product) const {
        const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                                {prompts.data(), prompts.size()}};
        return image_build({2, product}, sections, 2);
    }
};

// Installed once for the process: the simulated bus, virtual time (a silent headset costs a
// few milliseconds, not 30 s), and the installation's progress text sent nowhere.
const Images& setup() {
    static SimulatedBus* bus = new SimulatedBus;
    static VirtualClock* clock = new VirtualClock;
    static FILE* sink = std::fopen("/dev/null", "w");
    static bool redirected = (device_console_redirect(sink, sink), true);
    static const Images* images = new Images;
    (void)bus;
    (void)clock;
    (void)redirected;
    return *images;
}

void check(bool condition) {
    if (!condition) std::abort();
}

class ScriptedHeadset {
  public:
    ScriptedHeadset(uint16_t product, const uint8_t* data, size_t size)
        : legacy_(product == kLegacyProduct), data_(data), size_(size) {
        model_ = hid_sim_model{this, present, write, nullptr};
        hid_device_properties props{};
        props.vendor_id = hid_vendor_id();
        props.product_id = product;
        props.primary_usage_page = HID_USAGE_PAGE_VENDOR;
        props.primary_usage = HID_USAGE_VENDOR;
        props.usage_pairs[0] = {HID_USAGE_PAGE_VENDOR, HID_USAGE_VENDOR};
        props.usage_pair_count = 1;
        props.max_input_report_size = 1024;
        id_ = hid_sim_register(&model_, &props);
    }
    ~ScriptedHeadset() { hid_sim_unregister(id_); }
    ScriptedHeadset(const ScriptedHeadset&) = delete;
    ScriptedHeadset& operator=(const ScriptedHeadset&) = delete;

    // The bytes received in data blocks per target (0 firmware, 1 voice prompts) since that
    // target's last prepare command, and the commands received.
    std::vector<uint8_t> sections[2];
    std::vector<uint8_t> commands;
    int language_writes = 0;
    uint8_t last_language = 0;

  private:
    static bool present(void* self) {
        auto* h = static_cast<ScriptedHeadset*>(self);
        if (h->absent_searches > 0) {
            --h->absent_searches;
            return false;
        }
        return true;
    }

    static int32_t write(void* self, hid_sim_port* port, const uint8_t* report, size_t length) {
        auto* h = static_cast<ScriptedHeadset*>(self);
        if (length < 2) return 0;
        h->record(report, length);
        h->answer(port, report[1]);
        return 0;
    }

    bool more() const { return at_ < size_; }
    uint8_t next() { return more() ? data_[at_++] : 0; }

    void record(const uint8_t* report, size_t length) {
        const uint8_t command = report[1];
        commands.push_back(command);
        if (command == kCmdPrepare) {
            target_ = legacy_ && length > 2 && report[2] == 1 ? 1 : 0;
            sections[target_].clear();
        } else if ((command == kCmdBlock || (!legacy_ && command == kCmdLastBlockOrModeChange)) &&
                   length >= kBlockDataOffset) {
            size_t n = static_cast<size_t>(report[2]) << 8 | report[3];
            n = std::min({n, kMaxBlockData, length - kBlockDataOffset});
            sections[target_].insert(sections[target_].end(), report + kBlockDataOffset,
                                     report + kBlockDataOffset + n);
        } else if (command == kCmdWriteAttribute && length > kWrittenLanguageOffset) {
            ++language_writes;
            last_language = report[kWrittenLanguageOffset];
        }
    }

    static void reply_done(hid_sim_port* port, uint8_t command) {
        uint8_t done[HID_REPLY_SIZE] = {HID_REPLY_REPORT_ID, command, HID_REPLY_DONE};
        hid_sim_port_push(port, done, sizeof done, 0);
    }

    void answer(hid_sim_port* port, uint8_t command) {
        if (!more()) {
            reply_done(port, command);
            return;
        }
        const uint8_t control = next();
        if ((control & (kReportCountMask | kInputError | kRemoval | kSilent)) == 0) {
            reply_done(port, command);
        }
        const int reports = control & kReportCountMask;
        for (int i = 0; i < reports; ++i) {
            uint8_t report[kMaxReportLength] = {};
            size_t length = next() % (kMaxReportLength + 1);
            size_t filled = 0;
            if (control & kFramed) {
                report[0] = HID_REPLY_REPORT_ID;
                report[1] = command;
                report[2] = next();
                filled = 3;
                length = std::max(length, filled);
            }
            for (; filled < length && more(); ++filled) {
                report[filled] = next();
            }
            hid_sim_port_push(port, report, length, 0);
        }
        if (control & kInputError) hid_sim_port_push_error(port, 5);
        if (control & kRemoval) hid_sim_port_push_removal(port);
        if (control & kAbsent) absent_searches = next() % 8;
    }

    const bool legacy_;
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    uint8_t target_ = 0;
    int absent_searches = 0;
    hid_sim_model model_{};
    int id_ = 0;
};

bool known_status(int32_t status) {
    return std::strcmp(device_error_text(status), "Unknown error") != 0;
}

bool contains(const std::vector<uint8_t>& commands, uint8_t command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

int32_t install(const ScriptedHeadset& headset, uint16_t product, const std::vector<uint8_t>& image,
                const Images& images) {
    const firmware_source source{nullptr, image.data(), image.size()};
    const int32_t status = device_update_firmware(product, &source, nullptr, nullptr);
    if (status == DEVICE_OK) {
        check(headset.sections[0] == images.firmware);
        check(product != kLegacyProduct || headset.sections[1] == images.prompts);
        check(contains(headset.commands, kCmdApply) && contains(headset.commands, kCmdResult));
    }
    return status;
}

int32_t raw_exchanges(uint8_t commands) {
    hid_device* device = hid_open(kQccProduct);
    if (device == nullptr) return DEVICE_ERR_NOT_FOUND;
    int32_t status = DEVICE_OK;
    uint8_t request[HID_REQUEST_SIZE] = {HID_REQUEST_REPORT_ID};
    uint8_t reply[HID_REPLY_SIZE];
    // Two bits a request: a command of each kind the transport tells apart.
    static constexpr uint8_t kKinds[] = {kCmdVersion, kCmdBlock, 0x0B, kCmdResult};
    for (int i = 0; i < 4; ++i) {
        request[1] = kKinds[(commands >> (2 * i)) & 3];
        status =
            request[1] == kCmdBlock
                ? (hid_send(device, request) == DEVICE_OK ? hid_wait_ack(device) : DEVICE_ERR_WRITE)
                : hid_exchange(device, request, reply);
        check(known_status(status));
    }
    hid_close(device);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Images& images = setup();
    if (size < 2) return 0;
    const uint8_t operation = data[0] % 6;
    const uint8_t parameter = data[1];
    const uint16_t product = operation == 4 ? kLegacyProduct : kQccProduct;
    int32_t status = DEVICE_OK;
    {
        ScriptedHeadset headset(product, data + 2, size - 2);
        char text[64] = {};
        switch (operation) {
            case 0:
                status = device_get_firmware_version(product, text, sizeof text);
                check(status != DEVICE_OK || text[0] == 'v');
                break;
            case 1:
                status = device_get_model_name(product, text, sizeof text);
                check(status != DEVICE_OK || text[0] != '\0');
                break;
            case 2:
                status = device_set_language(product, parameter);
                check(status != DEVICE_OK ||
                      (headset.language_writes == 1 && headset.last_language == parameter));
                break;
            case 3:
                status = install(headset, product, images.qcc, images);
                break;
            case 4:
                status = install(headset, product, images.legacy, images);
                break;
            default:
                status = raw_exchanges(parameter);
                break;
        }
        check(known_status(status));
    }
    check(hid_live_device_count() == 0);
    return 0;
}
