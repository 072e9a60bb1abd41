// The virtual headset as a real HID device of the running kernel, through /dev/uhid. The
// bridge talks to the headset over the simulated backend, as a host would, and to the
// kernel over uhid: UHID_OUTPUT events become the headset's requests, its replies go back as
// UHID_INPUT2. The device carries the headset's serial number and port path as its unique ID
// and physical path. When the headset leaves the bus (a restart, a removal knob) the kernel device
// is destroyed; when it is back it is created again, as a real headset re-enumerates, so its
// hidraw node comes back under a new number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class VirtualHeadset;
struct VirtualHeadsetConfig;

// The report descriptor the device is created with: the headset's usage in one application
// collection, request report 0x01 and reply report 0x02 of 1023 bytes with their report IDs,
// and the non-reply report 0x05 the noise knob sends. With the keyboard knob, a boot
// keyboard's descriptor instead.
std::vector<uint8_t> uhidReportDescriptor(const VirtualHeadsetConfig& config);

struct UhidSetup {
    std::string uhidPath = "/dev/uhid";
    // When >= 0, this descriptor stands for the opened uhid device (tests); the bridge owns it.
    int uhidFd = -1;
    // Where the new device's hidraw node is looked up.
    std::string sysfsRoot = "/sys";
    // Unique to this device among the kernel's HID devices: it ends the device's name
    // (HID_NAME), which is how its node is found whatever serial number and port it carries.
    std::string tag;
    // Called on the bridge's thread with the node's path ("/dev/hidraw3") once the device is
    // created and its node has appeared, and with "" when the device is destroyed.
    std::function<void(const std::string& node)> onNode;
};

class UhidHeadset {
  public:
    // Opens the uhid device and starts bridging `headset`, which must outlive the bridge.
    // Fails with the text from uhidAccessProblem, or the system's reason.
    static std::variant<std::unique_ptr<UhidHeadset>, std::string> create(VirtualHeadset& headset,
                                                                          UhidSetup setup);
    // Destroys the kernel device.
    ~UhidHeadset();
    UhidHeadset(const UhidHeadset&) = delete;
    UhidHeadset& operator=(const UhidHeadset&) = delete;

  private:
    struct Bridge;
    explicit UhidHeadset(std::unique_ptr<Bridge> bridge);
    std::unique_ptr<Bridge> bridge_;
};

// What stands in the way of opening `uhidPath` after open() failed with `error` (an errno
// value), and how to fix it.
std::string uhidAccessProblem(const std::string& uhidPath, int error);
