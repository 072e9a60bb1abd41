// Parses the virtual-headset description of --simulate, e.g.
// "0x3350,version=1.1.0build4,restart=3s,reject=0x08".
#pragma once

#include <string>
#include <variant>

#include "sim/virtual_headset.h"

struct VirtualHeadsetOptionsError {
    std::string message;  // names the offending item
};

std::variant<VirtualHeadsetConfig, VirtualHeadsetOptionsError> parseVirtualHeadsetOptions(
    const std::string& description);

// One line per knob, for --help.
std::string virtualHeadsetOptionsHelp();
