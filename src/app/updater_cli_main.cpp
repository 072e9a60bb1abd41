// halvik-updater-cli: the updater's command-line face over the device link, for service
// staff and scripts. With --simulate it talks to a virtual headset instead of USB.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device_commands.h"
#include "device_console.h"
#include "device_registry.h"
#include "hid_transport.h"
#include "image_container.h"
#include "simulated_bus.h"
#include "virtual_clock.h"
#include "virtual_headset.h"
#include "virtual_headset_options.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr size_t kTextSize = 256;
constexpr size_t kMaxListed = 16;

void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: halvik-updater-cli [--simulate DEVICE] COMMAND [ARGS]\n"
                 "\n"
                 "Commands:\n"
                 "  devices            list the connected headsets\n"
                 "  info               describe the connected headset\n"
                 "  image FILE         check a firmware image and name its product\n"
                 "  flash FILE         install a firmware image on the connected headset\n"
                 "  set-language ID    switch the headset's voice-prompt language\n"
                 "\n"
                 "Options:\n"
                 "  --simulate DEVICE  use a virtual headset, e.g. 0x3350,version=1.1.0build4\n"
                 "  --virtual-time     with --simulate: skip the waits (restarts, timeouts)\n"
                 "  -h, --help         show this help\n"
                 "\n"
                 "Virtual headset knobs (comma-separated after the product ID):\n%s",
                 virtualHeadsetOptionsHelp().c_str());
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "halvik-updater-cli: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'halvik-updater-cli --help'.\n");
    return kExitUsage;
}

// Starts a line of its own after installation output that ended mid-line.
void end_progress_line() {
    if (!device_console_at_line_start()) std::printf("\n");
}

int report_failure(int32_t status) {
    end_progress_line();
    std::printf("Error %" PRId32 ": %s\n", status, device_error_text(status));
    return kExitFailed;
}

// The product ID of the connected headset, or nullopt after saying there is none.
std::optional<uint16_t> connected_product() {
    uint16_t product = 0;
    if (device_find_product_id(&product) != DEVICE_OK) {
        std::printf("No headset connected.\n");
        return std::nullopt;
    }
    return product;
}

const char* registry_model_name(uint16_t product) {
    const product_entry* entry = device_registry_lookup(product);
    return entry ? entry->model_name : "(not a supported model)";
}

int run_devices() {
    hid_device_properties found[kMaxListed];
    const size_t count = hid_list_devices(0, found, kMaxListed);
    if (count == 0) {
        std::printf("No headset connected.\n");
        return kExitFailed;
    }
    for (size_t i = 0; i < count && i < kMaxListed; ++i) {
        const auto product = static_cast<uint16_t>(found[i].product_id);
        std::printf("0x%04X  %s\n", product, registry_model_name(product));
    }
    return kExitOk;
}

int run_info() {
    const auto product = connected_product();
    if (!product) return kExitFailed;
    char model[kTextSize];
    char base[kTextSize];
    int32_t profile = 0;
    std::printf("Product ID:       0x%04X\n", *product);
    const int32_t info =
        device_get_product_info(*product, model, sizeof model, base, sizeof base, &profile);
    if (info != DEVICE_OK) return report_failure(info);
    std::printf("Model name:       %s\n", model);
    std::printf("Base model name:  %s\n", base[0] ? base : "-");
    std::printf("Language profile: %s\n",
                profile == DEVICE_LANGUAGE_PROFILE_PARLANE ? "parLane" : "none");
    char text[kTextSize];
    const int32_t name = device_get_model_name(*product, text, sizeof text);
    std::printf("Device name:      %s\n", name == DEVICE_OK ? text : "-");
    const int32_t version = device_get_firmware_version(*product, text, sizeof text);
    if (version != DEVICE_OK) return report_failure(version);
    std::printf("Firmware version: %s\n", text);
    return kExitOk;
}

int run_image(const char* path) {
    const firmware_source source{path, nullptr, 0};
    const int32_t result = image_get_product_id(&source);
    if (result < 0) return report_failure(result);
    std::printf("0x%04X\n", static_cast<unsigned>(result));
    return kExitOk;
}

int run_flash(const char* path) {
    const auto product = connected_product();
    if (!product) return kExitFailed;
    const firmware_source source{path, nullptr, 0};
    const int32_t status = device_update_firmware(*product, &source, nullptr, nullptr);
    if (status != DEVICE_OK) return report_failure(status);
    end_progress_line();
    char version[kTextSize];
    if (device_get_firmware_version(*product, version, sizeof version) == DEVICE_OK) {
        std::printf("Firmware version now: %s\n", version);
    }
    return kExitOk;
}

std::optional<uint16_t> parse_language(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value > UINT16_MAX) return std::nullopt;
    return static_cast<uint16_t>(value);
}

int run_set_language(uint16_t language) {
    const auto product = connected_product();
    if (!product) return kExitFailed;
    const int32_t status = device_set_language(*product, language);
    if (status != DEVICE_OK) return report_failure(status);
    std::printf("Language %u sent to the headset.\n", language);
    return kExitOk;
}

struct Invocation {
    std::optional<std::string> simulate;
    bool virtual_time = false;
    std::vector<std::string> words;  // command and its arguments
};

std::variant<Invocation, int> parse_arguments(int argc, char** argv) {
    Invocation inv;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            print_usage(stdout);
            return kExitOk;
        }
        if (arg == "--simulate") {
            if (i + 1 >= argc) return usage_error("--simulate needs a device description");
            inv.simulate = argv[++i];
        } else if (arg.starts_with("--simulate=")) {
            inv.simulate = std::string(arg.substr(std::strlen("--simulate=")));
        } else if (arg == "--virtual-time") {
            inv.virtual_time = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return usage_error("unknown option '" + std::string(arg) + "'");
        } else {
            inv.words.emplace_back(arg);
        }
    }
    if (inv.words.empty()) return usage_error("no command given");
    if (inv.virtual_time && !inv.simulate) return usage_error("--virtual-time needs --simulate");
    return inv;
}

int dispatch(const std::vector<std::string>& words) {
    const std::string& command = words[0];
    const size_t args = words.size() - 1;
    const auto arity = [&](size_t wanted) {
        return args == wanted ? 0
                              : usage_error("'" + command + "' takes " + std::to_string(wanted) +
                                            " argument(s)");
    };
    if (command == "devices") return arity(0) ? kExitUsage : run_devices();
    if (command == "info") return arity(0) ? kExitUsage : run_info();
    if (command == "image") return arity(1) ? kExitUsage : run_image(words[1].c_str());
    if (command == "flash") return arity(1) ? kExitUsage : run_flash(words[1].c_str());
    if (command == "set-language") {
        if (arity(1)) return kExitUsage;
        const auto language = parse_language(words[1].c_str());
        if (!language) return usage_error("bad language ID '" + words[1] + "'");
        return run_set_language(*language);
    }
    return usage_error("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parse_arguments(argc, argv);
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    const Invocation& inv = std::get<Invocation>(parsed);

    std::unique_ptr<SimulatedBus> bus;
    std::unique_ptr<VirtualHeadset> headset;
    std::unique_ptr<VirtualClock> clock;
    if (inv.simulate) {
        auto config = parseVirtualHeadsetOptions(*inv.simulate);
        if (const auto* error = std::get_if<VirtualHeadsetOptionsError>(&config)) {
            return usage_error("--simulate: " + error->message);
        }
        bus = std::make_unique<SimulatedBus>();
        if (inv.virtual_time) clock = std::make_unique<VirtualClock>();
        headset = std::make_unique<VirtualHeadset>(std::get<VirtualHeadsetConfig>(config));
    }
    return dispatch(inv.words);
}
