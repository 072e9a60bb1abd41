// A virtual headset of either family, on the simulated HID backend. It answers the vendor
// protocol as a real headset does (version, address, attributes, the plain commands, the
// download sequence, the mode change and the restart) and records every request it
// receives, so tests can assert exact frames. Fault knobs make it misbehave on purpose.
//
// The family follows the product registry: a legacy product takes the target section in the
// prepare command and treats 0x0E as the change to download mode; any other product (QCC, or
// not registered) downloads to the firmware section only and takes 0x0E as the last block.
// Commands without a payload of their own answer with payload bytes 0x10, 0x11, 0x12, ...
// After applying, the headset adopts the version record of the last firmware section it
// received (firmware_marker.h), if there is one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/firmware_marker.h"

struct VirtualHeadsetConfig {
    uint16_t productId = 0x3350;
    uint16_t vendorId = 0;                        // 0: the headsets' vendor ID
    sim_firmware_version version{1, 0, 2, 0, 1};  // v1.0.0build1
    uint8_t btAddress[6] = {0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13};
    // Attribute 0x3C: unit 0 is {0x00, 0x3C}, unit k is {0x00, character k - 1}.
    std::string modelName = "VX-E v1.0";
    // Attribute 0x36: {0x00, 0x36}, {0x00, language}, {0x12, 0x34}, {0x56, 0x78}.
    uint8_t language = 1;
    uint32_t restartMs = 3000;  // time off the bus after apply or mode change
    // The top-level collection's usage (the headsets': vendor page 0xFF00, usage 1), and a
    // boot keyboard's identity and report descriptor in place of the headset's: decoys that
    // enumeration must pass over.
    uint16_t usagePage = 0xFF00;
    uint16_t usage = 1;
    bool keyboard = false;
    // The serial number (HID_UNIQ) and USB port path (HID_PHYS) it is enumerated with; "" for
    // none. Unset: one of its own, different for each headset the process makes ("VH0001",
    // "usb-sim-1/input0").
    std::optional<std::string> serial{};
    std::optional<std::string> port{};

    // Fault knobs.
    std::optional<uint8_t> rejectCommand{};   // answer this command with status 2
    uint32_t busyReplies = 0;                 // busy replies before every final reply
    uint32_t latencyMs = 0;                   // delay of every reply (device clock)
    std::optional<uint8_t> silentCommand{};   // never answer this command
    std::optional<uint32_t> silentBlock{};    // never acknowledge data block K (from 1)
    std::optional<uint32_t> removeAtBlock{};  // leave the bus on receiving data block K (from 1)
    bool neverReturn = false;                 // stay off the bus after a restart
    bool returnOldVersion = false;            // ignore the installed image's version
    uint8_t resultByte = 1;                   // payload of the update-result reply
    bool noInputReportSize = false;           // enumerate without a largest input report size
    uint32_t noiseReports = 0;                // reports with byte 0 = 0x05 before each reply
    uint32_t burstReplies = 0;       // stale replies (command 0x7F, done) before each final
    bool shortVersionReply = false;  // version reply of 7 bytes
    // Force N of attribute 0x3C (missing characters read 'X') or of 0x36 (unit k past the
    // fourth reads {k, ~k}); at most 255.
    std::optional<uint32_t> nameUnits{};
    std::optional<uint32_t> languageUnits{};

    // Every request is kept for requests() and commandLog(), which tests assert on. A
    // program's virtual headset may serve for hours of installations and keeps none.
    bool keepRequests = true;
};

class VirtualHeadset {
  public:
    // Registers the headset with the simulated backend; it is on the bus at once.
    explicit VirtualHeadset(VirtualHeadsetConfig config);
    ~VirtualHeadset();
    VirtualHeadset(const VirtualHeadset&) = delete;
    VirtualHeadset& operator=(const VirtualHeadset&) = delete;

    const VirtualHeadsetConfig& config() const;
    // The node the simulated backend enumerates it on and opens it by now ("sim:2"); "" while
    // it is off the bus.
    std::string identity() const;
    // The serial number and port path it is enumerated with (its own defaults when the
    // configuration left them unset).
    std::string serial() const;
    std::string port() const;

    void unplug();  // leaves the bus; open handles see a removal
    void plug();    // back on the bus, also after a restart it would not return from

    // Every output report received, in order, each as written (1023 bytes); none when the
    // configuration keeps no requests.
    std::vector<std::vector<uint8_t>> requests() const;
    // Command codes of the requests, in order.
    std::vector<uint8_t> commandLog() const;
    void clearRequests();

    // The data received per download target (0 firmware, 1 voice prompts) during the last
    // download of that target.
    std::vector<uint8_t> receivedSection(uint8_t target) const;
    sim_firmware_version currentVersion() const;
    uint8_t currentLanguage() const;
    // Number of restarts (apply or mode change) so far.
    int restarts() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
