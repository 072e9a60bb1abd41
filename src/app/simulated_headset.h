// --simulate DEVICE, shared by the updater's programs: a virtual headset on the simulated HID
// bus in place of USB, described as parseVirtualHeadsetOptions reads it
// ("0x3350,version=1.0.0build1,restart=2s").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class ServiceClock;
class SimulatedBus;
class SteppingClock;
class VirtualClock;
class VirtualHeadset;

// "--simulate DEVICE" or "--simulate=DEVICE" at argv[i].
enum class SimulateArgument {
    notThis,       // another argument
    taken,         // stored in `description`; `i` is on its last word
    missingValue,  // "--simulate" ends the command line
};
SimulateArgument takeSimulateArgument(int argc, char** argv, int& i,
                                      std::optional<std::string>& description);

// The usage error for a --simulate without a value.
inline constexpr char kSimulateMissingValue[] = "--simulate needs a device description";

// The simulated bus with the virtual headsets on it, for as long as this lives. Without
// virtual time the headset's restarts and delays take real time, as a real headset's do.
class SimulatedHeadset {
  public:
    // The headset, or the usage error naming what is wrong with the description
    // ("--simulate: ...").
    static std::variant<std::unique_ptr<SimulatedHeadset>, std::string> create(
        const std::string& description, bool virtualTime);
    // Several virtual headsets on the one bus, in the order given (identities sim:1, sim:2...).
    static std::variant<std::unique_ptr<SimulatedHeadset>, std::string> create(
        const std::vector<std::string>& descriptions, bool virtualTime);
    ~SimulatedHeadset();
    SimulatedHeadset(const SimulatedHeadset&) = delete;
    SimulatedHeadset& operator=(const SimulatedHeadset&) = delete;

    // With virtual time, the services' clock that skips their sleeps; otherwise null.
    ServiceClock* serviceClock() const;

  private:
    SimulatedHeadset() = default;

    // Torn down in reverse: the headset leaves the bus before the backend goes.
    std::unique_ptr<SimulatedBus> bus_;
    std::vector<std::unique_ptr<VirtualHeadset>> headsets_;
    std::unique_ptr<VirtualClock> clock_;
    std::unique_ptr<SteppingClock> serviceClock_;
};
