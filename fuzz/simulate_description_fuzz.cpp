// The --simulate description comes from the command line: any text is either a headset
// configuration or a refusal that names what is wrong, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "sim/virtual_headset_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string description(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseVirtualHeadsetOptions(description);
    if (const auto* error = std::get_if<VirtualHeadsetOptionsError>(&parsed)) {
        if (error->message.empty()) std::abort();
        return 0;
    }
    const VirtualHeadsetConfig& config = std::get<VirtualHeadsetConfig>(parsed);
    if (config.productId == 0) std::abort();
    return 0;
}
