// halvik-updater-cli: the updater's command-line face, for service staff and scripts. Device
// and server work go through the same services as the application. With --simulate it talks
// to a virtual headset instead of USB; HALVIK_UPDATER_SERVER points it at another firmware
// server (serve-demo runs one on loopback).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "app/all_headsets.h"
#include "app/check_result_json.h"
#include "app/cli_arguments.h"
#include "app/cli_exit_codes.h"
#include "app/cli_stop.h"
#include "app/connected_headsets.h"
#include "app/demo_server.h"
#include "app/device_failure_hint.h"
#include "app/firmware_commands.h"
#include "app/logging_categories.h"
#include "appupdate/app_update_service.h"
#include "device/device_commands.h"
#include "device/device_console.h"
#include "device/device_registry.h"
#include "device/hid_transport.h"
#include "device/image_container.h"
#include "firmware/firmware_server.h"
#include "firmware/firmware_update_manager.h"
#include "firmware/firmware_update_run.h"
#include "firmware/http_client.h"
#include "firmware/network_error.h"
#include "services/cancellation.h"
#include "services/firmware_update_service.h"
#include "services/firmware_version_utils.h"
#include "sim/loopback_http_server.h"
#ifndef HALVIK_NO_SELF_UPDATE
#include "app/self_update_command.h"
#endif
#include "app/simulated_headset.h"
#include "app/stop_signals.h"
#include "app/terminal_progress.h"
#include "firmware/visible_text.h"
#include "services/service_clock.h"
#include "services/sleep_inhibitor.h"
#include "services/updater_error.h"
#include "services/usb_manager.h"
#include "services/worker_job.h"
#include "sim/virtual_headset_options.h"

namespace {

// The commands that talk to one headset; with several connected, --device says which.
bool usesOneHeadset(const QString& command) {
    for (const char* name : {"info", "flash", "set-language", "check", "update"}) {
        if (command == QLatin1String(name)) return true;
    }
    return false;
}

int usage_error(const QString& message) {
    std::fprintf(stderr, "%s\n", cliUsageErrorLine(message).toUtf8().constData());
    return kExitUsage;
}

// Starts a line of its own after installation output that ended mid-line. The newline goes
// through the device console so that it knows the line is ended (an error and its hint end
// it once).
void end_progress_line() {
    if (!device_console_at_line_start()) device_print("\n");
}

// An error's line on standard error, after ending a progress line left open on standard output.
void print_error(const char* format, const char* text) {
    end_progress_line();
    std::fflush(stdout);
    std::fprintf(stderr, format, text);
}

int report_status(int32_t status) {
    end_progress_line();
    std::fflush(stdout);
    std::fprintf(stderr, "Error %" PRId32 ": %s\n", status, device_error_text(status));
    return kExitFailed;
}

// Device names and versions are outside text too: control characters escaped.
void print_line(const char* label, const QString& value) {
    std::printf("%-17s %s\n", label, visibleText(value).toUtf8().constData());
}

// The device link reads the image by its path only once the headset has been read, so a file
// that cannot be read is named first: it is the mistake to report, not a missing headset.
std::optional<QString> unreadable_file(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    struct stat info {};
    if (fd >= 0) {
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
        ::close(fd);
    }
    if (error == 0) return std::nullopt;
    return QStringLiteral("cannot read %1: %2")
        .arg(visibleText(path), QString::fromLocal8Bit(std::strerror(error)));
}

int run_devices(bool json) {
    const std::vector<ConnectedHeadset> headsets = connectedHeadsets();
    if (json) {
        std::fputs(headsetsJson(headsets).constData(), stdout);
    } else if (headsets.empty()) {
        std::fprintf(stderr, "No headset connected.\n");
    } else {
        std::fputs(headsetLines(headsets).toUtf8().constData(), stdout);
    }
    return headsets.empty() ? kExitFailed : kExitOk;
}

int run_image(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const firmware_source source{file.constData(), nullptr, 0};
    const int32_t result = image_get_product_id(&source);
    if (result < 0) return report_status(result);
    std::printf("0x%04X\n", static_cast<unsigned>(result));
    return kExitOk;
}

// A voice-prompt language ID: decimal digits only (no sign, blank, base prefix or leading
// zero to read as octal), at most 255, the most the headset's attribute holds.
std::optional<uint16_t> parse_language_id(const QString& text) {
    constexpr unsigned kMaxLanguageId = 255;
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text[0] == u'0')) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
    }
    if (value > kMaxLanguageId) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// The device commands, run on the main thread's event loop.
class DeviceCommands {
  public:
    DeviceCommands(ServiceClock& clock, CliStop& stop, const SleepInhibitor& keepAwake)
        : installer_(UsbManager{}, clock),
          stop_(stop.token()),
          progress_(stop),
          keepAwake_(keepAwake) {}

    QCoro::Task<int> info(bool json) {
        if (json) {
            co_return co_await printJsonOrError([this]() -> QCoro::Task<QByteArray> {
                const DetectedDevice device = co_await usb_.readConnectedDevice(stop_);
                co_return infoJson(device, selectedHeadsetNode(device.productId));
            }());
        }
        const DetectedDevice device = co_await usb_.readConnectedDevice(stop_);
        print_line("Device node:", selectedHeadsetNode(device.productId));
        print_line("Product ID:", QString::asprintf("0x%04X", device.productId));
        print_line("Device name:", device.deviceName);
        print_line("Display name:", device.displayName);
        print_line("Language profile:", device.languageProfile == DeviceLanguageProfile::parLane
                                            ? QStringLiteral("parLane")
                                            : QStringLiteral("none"));
        print_line("Firmware version:", device.currentVersion);
        co_return kExitOk;
    }

    QCoro::Task<int> flash(const QString& path, std::optional<QString> expected) {
        progress_.setStage(CliUpdateStage::preparing);
        const DetectedDevice device = co_await usb_.readConnectedDevice(stop_);
        cliRecord().before = device.currentVersion;
        FirmwarePayload image =
            FirmwarePayload::file(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        const ButtonPromptHandler noPrompt;  // none of the registered products prompts
        progress_.setStage(CliUpdateStage::installing);
        const SleepInhibitor::Hold awake = keepAwake_.hold(FirmwareUpdateRun::keepAwakeReason());
        std::printf("Installing %s...\n", visibleText(path).toUtf8().constData());
        std::fflush(stdout);
        TerminalProgress terminal;
        terminal.startInstall();
        if (!expected) {
            co_await installer_.install(device.productId, std::move(image), noPrompt, stop_,
                                        terminal.installHandler());
            terminal.finishInstall();
            const QString now = co_await usb_.readInstalledVersion(device.productId, stop_);
            print_line("Firmware version now:", now);
            co_return kExitOk;
        }
        // A build or release candidate asked for is meant exactly: 1.1.0build1 is not 1.1.0build4.
        const auto match = FirmwareVersionUtils::namesBuildOrCandidate(*expected)
                               ? FirmwareUpdateService::VersionMatch::exact
                               : FirmwareUpdateService::VersionMatch::normalized;
        const QString read = co_await installer_.installAndVerify(
            device.productId, std::move(image), *expected, noPrompt, stop_,
            terminal.installHandler(), match, terminal.verifyingHandler());
        terminal.finishInstall();
        printVerifiedVersion(read);
        cliRecord().after = read;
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
    CliStop& progress_;
    const SleepInhibitor& keepAwake_;
};

// Runs a command to its end and turns its errors into the tool's last lines.
QCoro::Task<int> run_command(QCoro::Task<int> command, const CliStop& stop) {
    try {
        co_return co_await command;
    } catch (const NetworkError& error) {
        // A stop request aborts the transfer it finds under way.
        if (error.isCancelled()) co_return stop.report();
        cliRecord().error = QString::fromUtf8(error.what());
        print_error("Error: %s\n", error.what());
        if (!error.detail().isEmpty()) print_error("%s\n", error.detail().toUtf8().constData());
    } catch (const UpdaterError& error) {
        cliRecord().error = error.description();
        // Error texts may carry a server's versions and names.
        print_error("Error: %s\n", visibleText(error.description()).toUtf8().constData());
        if (!error.detail().isEmpty()) {
            print_error("%s\n", visibleText(error.detail()).toUtf8().constData());
        }
        if (const auto hint = deviceFailureHint(error)) print_error("%s\n", hint->c_str());
    } catch (const CancellationError&) {
        co_return stop.report();
    }
    co_return kExitFailed;
}

// The exit code, or the device command to run on the event loop.
std::variant<int, QCoro::Task<int>> dispatch(const CliInvocation& inv, DeviceCommands& device,
                                             FirmwareCommands& firmware,
                                             const std::shared_ptr<HttpClient>& http,
                                             const QUrl& server, const CliStop& stop) {
    const QString& command = inv.command;
    if (command == QLatin1String("devices")) return run_devices(inv.json);
    if (command == QLatin1String("image")) return run_image(inv.arguments[0]);
    if (command == QLatin1String("info")) {
        if (inv.json) return device.info(true);
        return run_command(device.info(false), stop);
    }
    if (command == QLatin1String("check")) {
        if (inv.json) return firmware.check(true);
        return run_command(firmware.check(false), stop);
    }
#ifndef HALVIK_NO_SELF_UPDATE
    if (command == QLatin1String("self-update")) {
        return run_command(checkForUpdaterUpdate(AppUpdateService(server, http), stop.token()),
                           stop);
    }
#else
    Q_UNUSED(http);
    Q_UNUSED(server);
#endif
    if (command == QLatin1String("update")) {
        return run_command(firmware.update(inv.language, inv.allowOlder), stop);
    }
    if (command == QLatin1String("flash")) {
        return run_command(device.flash(inv.arguments[0], inv.expectVersion), stop);
    }
    const auto language = parse_language_id(inv.arguments[0]);
    if (!language) {
        return usage_error(QStringLiteral("bad language ID '%1' (a decimal number, 0 to 255)")
                               .arg(inv.arguments[0]));
    }
    return run_command(device.setLanguage(*language), stop);
}

// --all: the command once per connected headset, each in a child process of its own.
int run_on_all(const CliInvocation& inv) {
    AllHeadsetsRun run;
    for (const QString& description : inv.simulate)
        run.globalArguments << QStringLiteral("--simulate") << description;
    if (inv.virtualTime) run.globalArguments << QStringLiteral("--virtual-time");
    if (inv.verbose) run.globalArguments << QStringLiteral("-v");
    run.json = inv.json;
    if (inv.command == QLatin1String("flash")) {
        const QString path = QFileInfo(inv.arguments[0]).absoluteFilePath();
        const QByteArray file = QFile::encodeName(path);
        const firmware_source source{file.constData(), nullptr, 0};
        const int32_t product = image_get_product_id(&source);
        if (product < 0 && product != DEVICE_ERR_FILE_VERSION_1) {
            std::fprintf(stderr, "Error: %s: %s\n", path.toUtf8().constData(),
                         device_error_text(product));
            return kExitFailed;
        }
        if (product > 0) run.product = static_cast<uint16_t>(product);
        run.commandArguments << QStringLiteral("flash") << path
                             << QStringLiteral("--expect-version") << *inv.expectVersion;
        return runOnAllHeadsets(run);
    }
    run.commandArguments << QStringLiteral("update");
    if (inv.language) run.commandArguments << QStringLiteral("--language") << *inv.language;
    if (inv.allowOlder) run.commandArguments << QStringLiteral("--allow-older");
    return runOnAllHeadsets(run);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto parsed = parseCliArguments(QCoreApplication::arguments());
    if (const auto* answer = std::get_if<CliAnswer>(&parsed)) {
        QByteArray text = answer->text.toUtf8();
        if (!text.endsWith('\n')) text.append('\n');
        std::fputs(text.constData(), answer->exitCode == kExitOk ? stdout : stderr);
        return answer->exitCode;
    }
    const CliInvocation& inv = std::get<CliInvocation>(parsed);
    enableVerboseLogging(inv.verbose);
    if (const auto problem = serverOverrideProblem()) {
        std::fprintf(stderr, "%s: %s\n", kCliProgram, problem->toUtf8().constData());
        return kExitUsage;
    }

    if (inv.command == QLatin1String("flash")) {
        if (const auto problem = unreadable_file(inv.arguments[0])) {
            std::fprintf(stderr, "Error: %s\n", problem->toUtf8().constData());
            return kExitFailed;
        }
    }

    // The tool shows an installation's progress itself (TerminalProgress). The device link's
    // own steps, which count each section from 0 again, are diagnostics: plain lines on
    // standard error with -v, and nowhere otherwise.
    struct DeviceSteps {
        FILE* discarded;
        explicit DeviceSteps(bool shown)
            : discarded(shown ? nullptr : std::fopen("/dev/null", "w")) {
            device_console_set_progress_lines(true);
            device_console_redirect(shown ? stderr : discarded, nullptr);
        }
        ~DeviceSteps() {
            device_console_redirect(nullptr, nullptr);
            if (discarded) std::fclose(discarded);
        }
    } const deviceSteps(inv.verbose);
    std::unique_ptr<SimulatedHeadset> simulated;
    if (!inv.simulate.isEmpty()) {
        std::vector<std::string> descriptions;
        for (const QString& description : inv.simulate)
            descriptions.push_back(description.toStdString());
        auto created = SimulatedHeadset::create(descriptions, inv.virtualTime);
        if (const auto* error = std::get_if<std::string>(&created)) {
            return usage_error(QString::fromStdString(*error));
        }
        simulated = std::move(std::get<std::unique_ptr<SimulatedHeadset>>(created));
    }
    if (inv.all) return run_on_all(inv);
    if (usesOneHeadset(inv.command)) {
        if (const auto refusal = chooseHeadset(inv.device)) {
            cliRecord().error = refusal->text.section(QLatin1Char('\n'), 0, 0);
            writeCliRecord(kExitFailed);
            // A script reading the JSON gets the headsets to choose from.
            if (inv.json && refusal->reason == HeadsetRefusal::Reason::several) {
                std::fputs(
                    headsetsJson(refusal->headsets, QStringLiteral("several headsets")).constData(),
                    stdout);
            }
            std::fputs(refusal->text.toUtf8().constData(), stderr);
            return kExitFailed;
        }
    }

    CliStop stop;
    const bool serving = inv.command == QLatin1String("serve-demo");
    const StopSignals signals([&stop](int signal) { stop.request(signal); });
    ServiceClock* virtualTime = simulated ? simulated->serviceClock() : nullptr;
    ServiceClock& clockToUse = virtualTime ? *virtualTime : systemServiceClock();
    const SleepInhibitor keepAwake;
    DeviceCommands device(clockToUse, stop, keepAwake);
    const auto http = std::make_shared<HttpClient>();
    const QUrl server = firmwareServerBaseURL();
    qCDebug(lcCli).noquote() << "firmware server:" << server.toString();
    const FirmwareUpdateManager manager =
        FirmwareUpdateManager::makeDefault(server, http, clockToUse);
    FirmwareCommands firmware(manager, stop, keepAwake);

    if (serving) {
        LoopbackHttpServer demo;
        if (!startDemoServer(demo, inv.port.value_or(0))) return kExitFailed;
        const std::stop_callback quit(stop.token(), [] { QCoreApplication::quit(); });
        app.exec();
        return kExitOk;
    }

    auto work = dispatch(inv, device, firmware, http, server, stop);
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
    // Waits that the command's end cut short (a progress figure held back) resume through
    // posted events; they run here so that their coroutines end before the process does.
    QCoreApplication::sendPostedEvents();
    writeCliRecord(exitCode);
    return exitCode;
}
