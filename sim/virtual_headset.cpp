/*
 * Simulates a headset on the simulated HID bus. The constructor registers a model whose present
 * and write callbacks lead into one HeadsetState. Under its mutex, that state decodes each written
 * report by its command byte, builds a reply frame and pushes it onto the port, together with any
 * configured noise, busy and stale frames and latency. Commands that restart the headset or make
 * it leave take it off the bus through hid_sim_device_removed. A restart ends lazily, the next
 * time presence or the version is checked after restartMs of device clock, and then installs any
 * version found in the applied section. The accessors read the request log, received sections and
 * current state under the same mutex.
 */
#include "sim/virtual_headset.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "device/device_clock.h"
#include "device/device_registry.h"
#include "device/hid_sim.h"
#include "device/hid_transport.h"
#include "device/vexx.h"

namespace {

// Command codes as the headset sees them. 0x0E means "last data block" to the QCC family
// and "change to download mode" to the legacy family.
constexpr uint8_t kCmdVersion = 0x01;
constexpr uint8_t kCmdAddress = 0x02;
constexpr uint8_t kCmdReadAttribute = 0x03;
constexpr uint8_t kCmdWriteAttribute = 0x04;
constexpr uint8_t kCmdPrepare = 0x05;
constexpr uint8_t kCmdBlock = 0x06;
constexpr uint8_t kCmdVerify = 0x07;
constexpr uint8_t kCmdApply = 0x08;
constexpr uint8_t kCmdResult = 0x0A;
constexpr uint8_t kCmd0E = 0x0E;

constexpr uint8_t kAttrModelName = 0x3C;
constexpr uint8_t kAttrLanguage = 0x36;
// The language's place in a write-attribute request: unit 1's second byte.
constexpr size_t kWrittenLanguageOffset = 7;
// Units 2 and 3 of the language attribute; the headset keeps them as they are.
constexpr uint8_t kLanguageTail[4] = {0x12, 0x34, 0x56, 0x78};
constexpr uint32_t kLanguageUnitsDefault = 4;
// A unit count travels in one byte.
constexpr uint32_t kMaxUnits = 255;

// Reply frames put the report ID at byte 0, the command at 1 and the status at 2, with the payload
// from 3. Attribute replies put their unit count at 4 and their two-byte units from 5.
constexpr uint8_t kStatusFailed = 2;
constexpr size_t kStatusOffset = 2;
constexpr size_t kPayloadOffset = 3;
constexpr size_t kUnitCountOffset = 4;
constexpr size_t kUnitsOffset = 5;
// Major, minor, kind, third and build follow the three header bytes; the short form has room for
// four of them and drops build.
constexpr size_t kVersionReplySize = 8;
constexpr size_t kShortVersionReplySize = 7;
// A data block's length is big-endian in request bytes 2 and 3, and its data starts at byte 4; a
// longer length fails the block.
constexpr size_t kBlockDataOffset = 4;
constexpr size_t kMaxBlockData = 1019;
constexpr size_t kAddressSize = 6;
// Replies to commands without a payload of their own count up from here, so that decoding
// can be checked byte by byte.
constexpr uint8_t kPatternStart = 0x10;

// The stale burst uses a command byte that none of the handlers below answers to.
constexpr uint8_t kNoiseReportId = 0x05;
constexpr uint8_t kStaleCommand = 0x7F;
constexpr int32_t kMaxInputReportSize = 1024;
// Generic desktop page, keyboard usage; a boot keyboard's input report is 8 bytes.
constexpr hid_usage_pair kKeyboardUsage = {0x01, 0x06};
constexpr int32_t kKeyboardInputReportSize = 8;

// What follows the reply: a restart keeps the headset off the bus until restartMs passes or plug()
// is called, and leave keeps it off until plug().
enum class After { nothing, restart, leave };

// A request as the handlers read it: the report's first HID_REQUEST_SIZE bytes, zeros past a
// shorter one. On the stack: a data block costs no allocation.
using Request = std::array<uint8_t, HID_REQUEST_SIZE>;

// With send false nothing is pushed, so the host's wait gets no reply.
struct Response {
    bool send = true;
    std::vector<uint8_t> frame;
    After after = After::nothing;
};

// The frame is zero-filled to `size`; every caller's size is at least kPayloadOffset, so the
// status byte exists.
std::vector<uint8_t> reply_frame(uint8_t command, uint8_t status, size_t size = HID_REPLY_SIZE) {
    std::vector<uint8_t> frame(size, 0);
    frame[0] = HID_REPLY_REPORT_ID;
    frame[1] = command;
    frame[kStatusOffset] = status;
    return frame;
}

Response done(uint8_t command) {
    return {true, reply_frame(command, HID_REPLY_DONE)};
}
Response failed(uint8_t command) {
    return {true, reply_frame(command, kStatusFailed)};
}
Response silence() {
    return {false, {}};
}

// The frame grows past HID_REPLY_SIZE when the units don't fit. For example, 255 units are 510
// bytes and give a 515-byte frame; kMaxUnits keeps the one-byte count from wrapping.
Response with_units(uint8_t command, const std::vector<uint8_t>& units) {
    const size_t count = units.size() / 2;
    Response r{true, reply_frame(command, HID_REPLY_DONE,
                                 std::max(HID_REPLY_SIZE, kUnitsOffset + units.size()))};
    r.frame[kUnitCountOffset] = static_cast<uint8_t>(count);
    std::copy(units.begin(), units.end(), r.frame.begin() + kUnitsOffset);
    return r;
}

// Legacy means the registry maps this product to the vexx command table; an unknown product counts
// as not legacy.
bool is_legacy(uint16_t product_id) {
    const product_entry* entry = device_registry_lookup(product_id);
    return entry != nullptr && entry->commands == vexx_commands();
}

struct HeadsetState {
    explicit HeadsetState(VirtualHeadsetConfig c)
        : config(std::move(c)),
          legacy(is_legacy(config.productId)),
          version(config.version),
          language(config.language) {}

    const VirtualHeadsetConfig config;
    const bool legacy;
    // The ID hid_sim_register returned; it names the headset in the arrival, removal and identity
    // calls.
    int id = 0;
    hid_sim_model model{};

    mutable std::mutex mutex;
    bool plugged = true;
    bool restarting = false;
    // The device clock at the moment the restart began, measured against restartMs.
    uint32_t restartAt = 0;
    // Set by apply and installed when the restart finishes; when it is empty the old version
    // stays.
    std::optional<sim_firmware_version> pendingVersion;
    sim_firmware_version version;
    uint8_t language;
    int restarts = 0;
    // Every request as written, end to end; requestEnds[i] is where request i ends. One
    // buffer that keeps its capacity, rather than an allocation per data block.
    std::vector<uint8_t> requestBytes;
    std::vector<size_t> requestEnds;
    // Legacy headsets choose section 0 or 1 with prepare; other headsets always write section 0.
    std::vector<uint8_t> sections[2];
    uint8_t target = 0;
    // Data blocks since the last prepare, counted from 1, which is the number removeAtBlock and
    // silentBlock are compared with.
    uint32_t blocks = 0;

    void finishRestartLocked() {
        restarting = false;
        if (pendingVersion) {
            version = *pendingVersion;
            pendingVersion.reset();
        }
    }

    // The return from a restart is noticed whenever someone looks, on the device clock.
    void refreshLocked() {
        // With neverReturn the restart only ends through plug(); otherwise it ends once restartMs
        // has elapsed on the installed device clock.
        if (restarting && !config.neverReturn && device_elapsed_ms(restartAt) >= config.restartMs) {
            finishRestartLocked();
        }
    }

    bool presentLocked() {
        refreshLocked();
        return plugged && !restarting;
    }

    std::vector<uint8_t> modelNameUnits() const {
        const std::string& name = config.modelName;
        // The default is one unit for the attribute ID plus one per character. For example, "AB"
        // gives 00 3C, 00 'A', 00 'B'. A larger nameUnits pads with 'X' and a smaller one cuts the
        // name.
        const uint32_t n = std::min(config.nameUnits.value_or(name.size() + 1), kMaxUnits);
        std::vector<uint8_t> units;
        for (uint32_t k = 0; k < n; ++k) {
            units.push_back(0x00);
            units.push_back(k == 0 ? kAttrModelName
                                   : (k - 1 < name.size() ? static_cast<uint8_t>(name[k - 1])
                                                          : static_cast<uint8_t>('X')));
        }
        return units;
    }

    // Units past the fourth carry their own index, so a test can tell them apart.
    std::vector<uint8_t> languageUnitsLocked() const {
        const uint32_t n =
            std::min(config.languageUnits.value_or(kLanguageUnitsDefault), kMaxUnits);
        // Unit 0 is the attribute ID and unit 1 the current language, followed by the fixed tail.
        std::vector<uint8_t> all = {0x00, kAttrLanguage, 0x00, language};
        all.insert(all.end(), std::begin(kLanguageTail), std::end(kLanguageTail));
        for (uint32_t k = kLanguageUnitsDefault; k < n; ++k) {
            all.push_back(static_cast<uint8_t>(k));
            all.push_back(static_cast<uint8_t>(~k));
        }
        // Trims to the configured count, so languageUnits of 1 sends only the attribute ID unit.
        all.resize(2 * static_cast<size_t>(n));
        return all;
    }

    Response version_reply() const {
        // With shortVersionReply the frame is seven bytes and copy_n takes only the first four
        // fields.
        const size_t size = config.shortVersionReply ? kShortVersionReplySize : kVersionReplySize;
        Response r{true, reply_frame(kCmdVersion, HID_REPLY_DONE, size)};
        const uint8_t fields[5] = {version.major, version.minor, version.kind, version.third,
                                   version.build};
        std::copy_n(fields, size - kPayloadOffset, r.frame.begin() + kPayloadOffset);
        return r;
    }

    Response address_reply() const {
        Response r = done(kCmdAddress);
        // The six address bytes fill the payload after the header.
        std::copy_n(config.btAddress, kAddressSize, r.frame.begin() + kPayloadOffset);
        return r;
    }

    Response read_attribute(const Request& req) const {
        // Byte 2 names the attribute; any attribute other than the two known ones fails.
        switch (req[2]) {
            case kAttrModelName:
                return with_units(kCmdReadAttribute, modelNameUnits());
            case kAttrLanguage:
                return with_units(kCmdReadAttribute, languageUnitsLocked());
            default:
                return failed(kCmdReadAttribute);
        }
    }

    Response write_attribute(const Request& req) {
        // Byte 3 is the unit count. The language only changes when unit 1 is present, though the
        // write is acknowledged either way.
        const uint8_t units = req[3];
        if (req[2] == kAttrLanguage && units >= 2) {
            language = req[kWrittenLanguageOffset];
        }
        return done(kCmdWriteAttribute);
    }

    Response prepare(const Request& req) {
        // Only legacy headsets read a target from byte 2. A target above 1 fails and leaves the
        // sections and block count untouched.
        const uint8_t requested = legacy ? req[2] : 0;
        if (requested > 1) {
            return failed(kCmdPrepare);
        }
        target = requested;
        sections[target].clear();
        blocks = 0;
        return done(kCmdPrepare);
    }

    Response data_block(uint8_t command, const Request& req) {
        // Counted before the length check, so a failed overlong block still advances the count.
        ++blocks;
        // Leaves without replying; a removeAtBlock of 0 can't match, since blocks starts at 1
        // here.
        if (config.removeAtBlock == blocks) {
            return {false, {}, After::leave};
        }
        // For example, byte 2 = 0x01 and byte 3 = 0x00 give 256 data bytes.
        const size_t length = (static_cast<size_t>(req[2]) << 8) | req[3];
        if (length > kMaxBlockData) {
            return failed(command);
        }
        const auto data = req.begin() + kBlockDataOffset;
        sections[target].insert(sections[target].end(), data, data + length);
        // silentBlock makes that block count and keep its data while no reply is sent.
        return config.silentBlock == blocks ? silence() : done(command);
    }

    Response apply() {
        // With returnOldVersion the pending version stays empty, so the restart keeps the current
        // version.
        pendingVersion.reset();
        if (!config.returnOldVersion) {
            pendingVersion = sim_find_version_record(sections[0].data(), sections[0].size());
        }
        Response r = done(kCmdApply);
        r.after = After::restart;
        return r;
    }

    Response other(uint8_t command) const {
        Response r = done(command);
        // Fills the whole payload with 0x10, 0x11, 0x12 and so on, so any shifted byte shows when
        // decoded.
        for (size_t i = kPayloadOffset; i < r.frame.size(); ++i) {
            r.frame[i] = static_cast<uint8_t>(kPatternStart + (i - kPayloadOffset));
        }
        return r;
    }

    Response handle(uint8_t command, const Request& req) {
        switch (command) {
            case kCmdVersion:
                return version_reply();
            case kCmdAddress:
                return address_reply();
            case kCmdReadAttribute:
                return read_attribute(req);
            case kCmdWriteAttribute:
                return write_attribute(req);
            case kCmdPrepare:
                return prepare(req);
            case kCmdBlock:
                return data_block(command, req);
            case kCmd0E:
                if (!legacy) {
                    return data_block(command, req);
                }
                // On legacy headsets 0x0E is acknowledged and then triggers a restart.
                return {true, reply_frame(command, HID_REPLY_DONE), After::restart};
            case kCmdVerify:
                return done(command);
            case kCmdApply:
                return apply();
            case kCmdResult: {
                Response r = done(command);
                // Puts the configured result byte at the first payload position.
                r.frame[kPayloadOffset] = config.resultByte;
                return r;
            }
            default:
                return other(command);
        }
    }

    void push(hid_sim_port* port, const std::vector<uint8_t>& frame, uint32_t delay) const {
        hid_sim_port_push(port, frame.data(), frame.size(), delay);
    }

    // Noise first, then the busy replies, then the stale burst, then the final reply.
    void send(hid_sim_port* port, const std::vector<uint8_t>& final_frame) const {
        const uint8_t command = final_frame[1];
        // Noise frames carry report ID 5 and the command byte, with no delay.
        if (config.noiseReports > 0) {
            std::vector<uint8_t> noise(HID_REPLY_SIZE, 0);
            noise[0] = kNoiseReportId;
            noise[1] = command;
            for (uint32_t i = 0; i < config.noiseReports; ++i) {
                push(port, noise, 0);
            }
        }
        if (config.busyReplies > 0) {
            // Busy frames copy the final frame with status BUSY, and each one waits latencyMs.
            std::vector<uint8_t> busy = final_frame;
            busy[kStatusOffset] = HID_REPLY_BUSY;
            for (uint32_t i = 0; i < config.busyReplies; ++i) {
                push(port, busy, config.latencyMs);
            }
        }
        if (config.burstReplies > 0) {
            // Stale frames are undelayed DONE replies for kStaleCommand, sent between the busy
            // frames and the real reply.
            const std::vector<uint8_t> stale = reply_frame(kStaleCommand, HID_REPLY_DONE);
            for (uint32_t i = 0; i < config.burstReplies; ++i) {
                push(port, stale, 0);
            }
        }
        // The real reply comes last, after latencyMs.
        push(port, final_frame, config.latencyMs);
    }

    void leaveBusLocked() { hid_sim_device_removed(id); }

    int32_t write(hid_sim_port* port, const uint8_t* report, size_t length) {
        std::lock_guard lock(mutex);
        // ENODEV is returned while the headset is unplugged or restarting; that check also ends a
        // restart whose time has passed.
        if (!presentLocked()) {
            return ENODEV;
        }
        // Logs every report as written, even ones too short to carry a command.
        if (config.keepRequests) {
            requestBytes.insert(requestBytes.end(), report, report + length);
            requestEnds.push_back(requestBytes.size());
        }
        // A report shorter than two bytes has no command byte and gets no reply.
        if (length < 2) {
            return 0;
        }
        Request req{};
        // Longer reports are cut to the request size and shorter ones stay zero-padded.
        std::copy_n(report, std::min(length, req.size()), req.begin());
        const uint8_t command = req[1];
        // silentCommand skips handling and the reply entirely; rejectCommand sends a failure
        // without handling the command.
        if (config.silentCommand == command) {
            return 0;
        }
        const Response r = config.rejectCommand == command ? failed(command) : handle(command, req);
        if (r.send) {
            send(port, r.frame);
        }
        // The reply is pushed before the headset is removed from the bus.
        if (r.after == After::restart) {
            restarting = true;
            restartAt = device_now_ms();
            ++restarts;
            hid_sim_device_removed(id);
        } else if (r.after == After::leave) {
            // Unlike a restart, this removal lasts until plug() is called.
            plugged = false;
            leaveBusLocked();
        }
        return 0;
    }
};

// Presence callback for the simulated backend; it takes the mutex, so it may also finish a restart
// that is due.
bool model_present(void* self) {
    auto* s = static_cast<HeadsetState*>(self);
    std::lock_guard lock(s->mutex);
    return s->presentLocked();
}

int32_t model_write(void* self, hid_sim_port* port, const uint8_t* report, size_t length) {
    return static_cast<HeadsetState*>(self)->write(port, report, length);
}

// Headsets made by this process so far, for default serial numbers and ports.
std::atomic<int> g_headsets_made{0};

hid_device_properties properties_of(const VirtualHeadsetConfig& config) {
    hid_device_properties props{};
    // Counts every headset, even one given its own serial and port. For example, the third headset
    // defaults to "VH0003" and "usb-sim-3/input0".
    const int number = ++g_headsets_made;
    char fallback[HID_LABEL_SIZE];
    std::snprintf(fallback, sizeof fallback, "VH%04d", number);
    std::snprintf(props.uniq, sizeof props.uniq, "%s", config.serial.value_or(fallback).c_str());
    std::snprintf(fallback, sizeof fallback, "usb-sim-%d/input0", number);
    std::snprintf(props.phys, sizeof props.phys, "%s", config.port.value_or(fallback).c_str());
    // A vendorId of 0 falls back to hid_vendor_id().
    props.vendor_id = config.vendorId != 0 ? config.vendorId : hid_vendor_id();
    props.product_id = config.productId;
    const hid_usage_pair usage =
        config.keyboard ? kKeyboardUsage : hid_usage_pair{config.usagePage, config.usage};
    props.primary_usage_page = usage.usage_page;
    props.primary_usage = usage.usage;
    props.usage_pairs[0] = usage;
    props.usage_pair_count = 1;
    // noInputReportSize wins over the keyboard and default sizes and reports 0.
    props.max_input_report_size = config.noInputReportSize ? 0
                                  : config.keyboard        ? kKeyboardInputReportSize
                                                           : kMaxInputReportSize;
    return props;
}

}  // namespace

// Adds the serial and port actually given to the backend, including the defaults.
struct VirtualHeadset::State : HeadsetState {
    using HeadsetState::HeadsetState;
    std::string serial;
    std::string port;
};

VirtualHeadset::VirtualHeadset(VirtualHeadsetConfig config)
    : state_(std::make_unique<State>(std::move(config))) {
    // Points the model's callbacks at this state before registering, so calls that arrive during
    // registration find it ready.
    state_->model = hid_sim_model{state_.get(), model_present, model_write, nullptr};
    const hid_device_properties props = properties_of(state_->config);
    state_->serial = props.uniq;
    state_->port = props.phys;
    // Registers last, once the properties and the recorded serial and port are set.
    state_->id = hid_sim_register(&state_->model, &props);
}

// Unregistering waits for a write in progress, and no delivery thread touches the headset.
VirtualHeadset::~VirtualHeadset() {
    hid_sim_unregister(state_->id);
}

const VirtualHeadsetConfig& VirtualHeadset::config() const {
    return state_->config;
}

// The identity the backend assigns to this registration; this is what the backend's open()
// accepts.
std::string VirtualHeadset::identity() const {
    char identity[HID_IDENTITY_SIZE];
    hid_sim_identity(state_->id, identity, sizeof(identity));
    return identity;
}

std::string VirtualHeadset::serial() const {
    return state_->serial;
}

std::string VirtualHeadset::port() const {
    return state_->port;
}

// Takes the headset off the bus until plug() is called, even if a restart was under way.
void VirtualHeadset::unplug() {
    std::lock_guard lock(state_->mutex);
    state_->plugged = false;
    state_->leaveBusLocked();
}

// Ends any restart at once, whatever restartMs or neverReturn say, installs the pending version
// and announces the arrival.
void VirtualHeadset::plug() {
    std::lock_guard lock(state_->mutex);
    state_->plugged = true;
    if (state_->restarting) {
        state_->finishRestartLocked();
    }
    hid_sim_device_arrived(state_->id);
}

// Splits the log at each recorded end; it is empty unless keepRequests is set.
std::vector<std::vector<uint8_t>> VirtualHeadset::requests() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::vector<uint8_t>> requests;
    size_t start = 0;
    for (const size_t end : state_->requestEnds) {
        requests.emplace_back(state_->requestBytes.begin() + static_cast<std::ptrdiff_t>(start),
                              state_->requestBytes.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return requests;
}

std::vector<uint8_t> VirtualHeadset::commandLog() const {
    std::lock_guard lock(state_->mutex);
    std::vector<uint8_t> log;
    size_t start = 0;
    for (const size_t end : state_->requestEnds) {
        // The command byte of each logged request, or 0 for one shorter than two bytes.
        log.push_back(end - start > 1 ? state_->requestBytes[start + 1] : 0);
        start = end;
    }
    return log;
}

void VirtualHeadset::clearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->requestBytes.clear();
    state_->requestEnds.clear();
}

std::vector<uint8_t> VirtualHeadset::receivedSection(uint8_t target) const {
    std::lock_guard lock(state_->mutex);
    // Targets other than 0 and 1 give an empty section.
    return target < 2 ? state_->sections[target] : std::vector<uint8_t>{};
}

sim_firmware_version VirtualHeadset::currentVersion() const {
    std::lock_guard lock(state_->mutex);
    // Refreshes first, so a restart whose time has passed already reports the new version.
    state_->refreshLocked();
    return state_->version;
}

uint8_t VirtualHeadset::currentLanguage() const {
    std::lock_guard lock(state_->mutex);
    return state_->language;
}

int VirtualHeadset::restarts() const {
    std::lock_guard lock(state_->mutex);
    return state_->restarts;
}
