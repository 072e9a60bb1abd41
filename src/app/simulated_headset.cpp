/*
 * Reads the --simulate option from the command line and builds the simulated bus with one virtual
 * headset per description. Every description is parsed before anything is built, so a bad one
 * yields only an error string. With virtual time, a virtual clock and a stepping service clock are
 * made as well, and serviceClock hands out the latter.
 */
#include "app/simulated_headset.h"

#include <cstring>
#include <string_view>

#include "services/service_clock.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"
#include "sim/virtual_headset.h"
#include "sim/virtual_headset_options.h"

SimulateArgument takeSimulateArgument(int argc, char** argv, int& i,
                                      std::optional<std::string>& description) {
    const std::string_view arg = argv[i];
    constexpr std::string_view kJoined = "--simulate=";
    if (arg == "--simulate") {
        // A trailing --simulate with no word after it is reported rather than read past the end of
        // argv.
        if (i + 1 >= argc) return SimulateArgument::missingValue;
        description = argv[++i];
        return SimulateArgument::taken;
    }
    if (arg.starts_with(kJoined)) {
        description = std::string(arg.substr(kJoined.size()));
        return SimulateArgument::taken;
    }
    return SimulateArgument::notThis;
}

std::variant<std::unique_ptr<SimulatedHeadset>, std::string> SimulatedHeadset::create(
    const std::string& description, bool virtualTime) {
    // A single description is the one-element case of the list overload.
    return create(std::vector<std::string>{description}, virtualTime);
}

std::variant<std::unique_ptr<SimulatedHeadset>, std::string> SimulatedHeadset::create(
    const std::vector<std::string>& descriptions, bool virtualTime) {
    std::vector<VirtualHeadsetConfig> configs;
    for (const std::string& description : descriptions) {
        auto config = parseVirtualHeadsetOptions(description);
        if (const auto* error = std::get_if<VirtualHeadsetOptionsError>(&config)) {
            // The first bad description ends creation: if the second of three fails, its error is
            // returned and no headset is built.
            return "--simulate: " + error->message;
        }
        configs.push_back(std::get<VirtualHeadsetConfig>(std::move(config)));
    }
    std::unique_ptr<SimulatedHeadset> setup(new SimulatedHeadset());
    setup->bus_ = std::make_unique<SimulatedBus>();
    if (virtualTime) {
        setup->clock_ = std::make_unique<VirtualClock>();
        setup->serviceClock_ = std::make_unique<SteppingClock>();
    }
    for (VirtualHeadsetConfig& config : configs) {
        // keepRequests is forced off for every headset, whatever the description says.
        config.keepRequests = false;
        setup->headsets_.push_back(std::make_unique<VirtualHeadset>(std::move(config)));
    }
    return setup;
}

SimulatedHeadset::~SimulatedHeadset() = default;

ServiceClock* SimulatedHeadset::serviceClock() const {
    return serviceClock_.get();
}
