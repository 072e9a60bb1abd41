// halvik-updater-cli: the updater's command-line face, for service staff and scripts. Device
// and server work go through the same services as the application. With --simulate it talks
// to a virtual headset instead of USB; HALVIK_UPDATER_SERVER points it at another firmware
// server (serve-demo runs one on loopback).

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app_update_service.h"
#include "cancellation.h"
#include "cli_exit_codes.h"
#include "cli_interrupt.h"
#include "demo_server.h"
#include "device_commands.h"
#include "device_console.h"
#include "device_registry.h"
#include "firmware_commands.h"
#include "firmware_server.h"
#include "firmware_update_manager.h"
#include "firmware_update_service.h"
#include "firmware_version_utils.h"
#include "hid_transport.h"
#include "http_client.h"
#include "image_container.h"
#include "loopback_http_server.h"
#include "self_update_command.h"
#include "service_clock.h"
#include "simulated_headset.h"
#include "updater_error.h"
#include "usb_manager.h"
#include "virtual_headset_options.h"
#include "worker_job.h"

namespace {

constexpr size_t kMaxListed = 16;

void print_usage(FILE* out) {
    std::fprintf(
        out,
        "Usage: halvik-updater-cli [--simulate DEVICE] COMMAND [ARGS]\n"
        "\n"
        "Commands:\n"
        "  devices            list the connected headsets\n"
        "  info               recognise the connected headset\n"
        "  image FILE         check a firmware image and name its product\n"
        "  flash FILE [--expect-version V]\n"
        "                     install a firmware image on the connected headset; with\n"
        "                     --expect-version, then read the version back until it is V\n"
        "  set-language ID    switch the headset's voice-prompt language\n"
        "  check [--json]     ask the firmware server what it offers for the headset\n"
        "  update [--language NAME]\n"
        "                     check, download, install and verify the offered firmware\n"
        "                     (NAME: one of the languages 'check' lists)\n"
        "  self-update --check\n"
        "                     ask the server whether a newer updater exists\n"
        "  serve-demo [--port N]\n"
        "                     run the demo firmware server on 127.0.0.1\n"
        "\n"
        "Options:\n"
        "  --simulate DEVICE  use a virtual headset, e.g. 0x3350,version=1.1.0build4\n"
        "  --virtual-time     with --simulate: skip the waits (restarts, timeouts)\n"
        "  -h, --help         show this help\n"
        "\n"
        "Ctrl-C lets a running device call finish, then exits with status 130.\n"
        "\n"
        "Environment:\n"
        "  HALVIK_UPDATER_SERVER  firmware server to use instead of the built-in one,\n"
        "                     e.g. https://mirror.example.com (plain http: loopback only)\n"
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

int report_status(int32_t status) {
    end_progress_line();
    std::printf("Error %" PRId32 ": %s\n", status, device_error_text(status));
    return kExitFailed;
}

void print_line(const char* label, const QString& value) {
    std::printf("%-17s %s\n", label, value.toUtf8().constData());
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

int run_image(const char* path) {
    const firmware_source source{path, nullptr, 0};
    const int32_t result = image_get_product_id(&source);
    if (result < 0) return report_status(result);
    std::printf("0x%04X\n", static_cast<unsigned>(result));
    return kExitOk;
}

std::optional<uint16_t> parse_uint16(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value > UINT16_MAX) return std::nullopt;
    return static_cast<uint16_t>(value);
}

struct Invocation {
    std::optional<std::string> simulate;
    bool virtual_time = false;
    std::optional<std::string> expect_version;
    bool json = false;
    bool check_only = false;
    std::optional<std::string> language;
    std::optional<quint16> port;
    std::vector<std::string> words;  // command and its arguments
};

// The device commands, run on the main thread's event loop.
class DeviceCommands {
  public:
    DeviceCommands(ServiceClock& clock, std::stop_token stop)
        : installer_(UsbManager{}, clock), stop_(std::move(stop)) {}

    QCoro::Task<int> info() {
        const DetectedDevice device = co_await usb_.readConnectedDevice(stop_);
        print_line("Product ID:", QString::asprintf("0x%04X", device.productId));
        print_line("Device name:", device.deviceName);
        print_line("Display name:", device.displayName);
        print_line("Language profile:", device.languageProfile == DeviceLanguageProfile::parLane
                                            ? QStringLiteral("parLane")
                                            : QStringLiteral("none"));
        print_line("Firmware version:", device.currentVersion);
        co_return kExitOk;
    }

    QCoro::Task<int> flash(const std::string& path, std::optional<std::string> expected) {
        const DetectedDevice device = co_await usb_.readConnectedDevice(stop_);
        FirmwarePayload image = FirmwarePayload::file(
            QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
        const ButtonPromptHandler noPrompt;  // none of the registered products prompts
        co_await installer_.install(device.productId, std::move(image), noPrompt, stop_);
        end_progress_line();
        if (!expected) {
            const QString now = co_await usb_.readInstalledVersion(device.productId, stop_);
            print_line("Firmware version now:", now);
            co_return kExitOk;
        }
        std::printf("Waiting for the headset to restart, then reading its version...\n");
        std::fflush(stdout);
        const QString version = QString::fromStdString(*expected);
        co_await installer_.verifyInstalledVersion(device.productId, version, stop_);
        print_line("Firmware version verified:", FirmwareVersionUtils::normalizedVersion(version));
        co_return kExitOk;
    }

    QCoro::Task<int> setLanguage(uint16_t language) {
        const DetectedDevice device = co_await usb_.readConnectedDevice(stop_);
        co_await usb_.setLanguage(device.productId, language, stop_);
        std::printf("Language %u sent to the headset.\n", language);
        co_return kExitOk;
    }

  private:
    UsbManager usb_;
    FirmwareUpdateService installer_;
    std::stop_token stop_;
};

// Runs a command to its end and turns its errors into the tool's last line.
QCoro::Task<int> run_command(QCoro::Task<int> command) {
    try {
        co_return co_await command;
    } catch (const UpdaterError& error) {
        end_progress_line();
        std::printf("Error: %s\n", error.what());
    } catch (const CancellationError&) {
        end_progress_line();
        std::printf("Cancelled.\n");
        co_return kExitInterrupted;
    }
    co_return kExitFailed;
}

std::variant<Invocation, int> parse_arguments(int argc, char** argv) {
    Invocation inv;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            print_usage(stdout);
            return kExitOk;
        }
        const SimulateArgument simulate = takeSimulateArgument(argc, argv, i, inv.simulate);
        if (simulate == SimulateArgument::missingValue) return usage_error(kSimulateMissingValue);
        if (simulate == SimulateArgument::taken) continue;
        if (arg == "--expect-version") {
            if (i + 1 >= argc) return usage_error("--expect-version needs a version");
            inv.expect_version = argv[++i];
        } else if (arg == "--virtual-time") {
            inv.virtual_time = true;
        } else if (arg == "--json") {
            inv.json = true;
        } else if (arg == "--check") {
            inv.check_only = true;
        } else if (arg == "--language") {
            if (i + 1 >= argc) return usage_error("--language needs a language name");
            inv.language = argv[++i];
        } else if (arg == "--port") {
            if (i + 1 >= argc) return usage_error("--port needs a number");
            const auto port = parse_uint16(argv[++i]);
            if (!port) return usage_error(std::string("bad port '") + argv[i] + "'");
            inv.port = *port;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return usage_error("unknown option '" + std::string(arg) + "'");
        } else {
            inv.words.emplace_back(arg);
        }
    }
    if (inv.words.empty()) return usage_error("no command given");
    if (inv.virtual_time && !inv.simulate) return usage_error("--virtual-time needs --simulate");
    const std::string& command = inv.words[0];
    if (inv.expect_version && command != "flash") {
        return usage_error("--expect-version goes with 'flash'");
    }
    if (inv.json && command != "check") return usage_error("--json goes with 'check'");
    if (inv.language && command != "update") return usage_error("--language goes with 'update'");
    if (inv.port && command != "serve-demo") return usage_error("--port goes with 'serve-demo'");
    if (command == "self-update" && !inv.check_only) {
        return usage_error("'self-update' takes --check");
    }
    if (inv.check_only && command != "self-update") {
        return usage_error("--check goes with 'self-update'");
    }
    return inv;
}

// The exit code, or the device command to run on the event loop.
std::variant<int, QCoro::Task<int>> dispatch(const Invocation& inv, DeviceCommands& device,
                                             FirmwareCommands& firmware,
                                             const AppUpdateService& selfUpdate,
                                             std::stop_token stop) {
    const std::vector<std::string>& words = inv.words;
    const std::string& command = words[0];
    const size_t args = words.size() - 1;
    static const std::vector<std::string> withArgument = {"image", "flash", "set-language"};
    static const std::vector<std::string> without = {"devices", "info",        "check",
                                                     "update",  "self-update", "serve-demo"};
    const bool takesArgument =
        std::find(withArgument.begin(), withArgument.end(), command) != withArgument.end();
    if (!takesArgument && std::find(without.begin(), without.end(), command) == without.end()) {
        return usage_error("unknown command '" + command + "'");
    }
    const size_t wanted = takesArgument ? 1 : 0;
    if (args != wanted) {
        return usage_error("'" + command + "' takes " + std::to_string(wanted) + " argument(s)");
    }
    if (command == "devices") return run_devices();
    if (command == "image") return run_image(words[1].c_str());
    if (command == "info") return run_command(device.info());
    if (command == "check") {
        if (inv.json) return firmware.check(true);
        return run_command(firmware.check(false));
    }
    if (command == "self-update") {
        return run_command(checkForUpdaterUpdate(selfUpdate, std::move(stop)));
    }
    if (command == "update") {
        std::optional<QString> language;
        if (inv.language) language = QString::fromStdString(*inv.language);
        return run_command(firmware.update(language));
    }
    if (command == "flash") {
        return run_command(device.flash(words[1], inv.expect_version));
    }
    const auto language = parse_uint16(words[1].c_str());
    if (!language) return usage_error("bad language ID '" + words[1] + "'");
    return run_command(device.setLanguage(*language));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto parsed = parse_arguments(argc, argv);
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    const Invocation& inv = std::get<Invocation>(parsed);
    if (const auto problem = serverOverrideProblem()) {
        std::fprintf(stderr, "halvik-updater-cli: %s\n", problem->toUtf8().constData());
        return kExitUsage;
    }

    std::unique_ptr<SimulatedHeadset> simulated;
    if (inv.simulate) {
        auto created = SimulatedHeadset::create(*inv.simulate, inv.virtual_time);
        if (const auto* error = std::get_if<std::string>(&created)) return usage_error(*error);
        simulated = std::move(std::get<std::unique_ptr<SimulatedHeadset>>(created));
    }

    std::stop_source stop;
    const bool serving = inv.words[0] == "serve-demo";
    const CliInterrupt interrupt([&stop, serving] {
        if (!stop.stop_requested() && !serving) {
            std::fprintf(stderr, "\nInterrupted: letting the running device call finish...\n");
        }
        stop.request_stop();
    });
    ServiceClock* virtualTime = simulated ? simulated->serviceClock() : nullptr;
    ServiceClock& clockToUse = virtualTime ? *virtualTime : systemServiceClock();
    DeviceCommands device(clockToUse, stop.get_token());
    const auto http = std::make_shared<HttpClient>();
    const FirmwareUpdateManager manager =
        FirmwareUpdateManager::makeDefault(firmwareServerBaseURL(), http, clockToUse);
    FirmwareCommands firmware(manager, stop.get_token());
    const AppUpdateService selfUpdate(firmwareServerBaseURL(), http);

    if (inv.words[0] == "serve-demo") {
        if (inv.words.size() != 1) return usage_error("'serve-demo' takes no argument");
        LoopbackHttpServer server;
        if (!startDemoServer(server, inv.port.value_or(0))) return kExitFailed;
        const std::stop_callback quit(stop.get_token(), [] { QCoreApplication::quit(); });
        app.exec();
        return kExitOk;
    }

    auto work = dispatch(inv, device, firmware, selfUpdate, stop.get_token());
    if (const int* code = std::get_if<int>(&work)) return *code;

    int exitCode = kExitFailed;
    QTimer::singleShot(0, [&] {
        QCoro::connect(std::move(std::get<QCoro::Task<int>>(work)), &app, [&](int code) {
            exitCode = code;
            QCoreApplication::quit();
        });
    });
    app.exec();
    finishWorkerJobs();
    return exitCode;
}
