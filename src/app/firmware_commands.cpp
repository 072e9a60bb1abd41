/*
 * Implements the command-line tool's check and update commands on top of FirmwareUpdateManager.
 * Both begin with manager_.checkForUpdate under the stop token taken from CliStop. check prints
 * the resulting FirmwareCheckResult as aligned label lines, or as one JSON object. update prints
 * the same lines, picks a language image and refuses when nothing is to be installed or an older
 * image is not allowed. It then drives a FirmwareUpdateRun whose hooks move the shared CliStop
 * stage and the terminal progress forward, and stores the before and after versions in
 * cliRecord().
 */
#include "app/firmware_commands.h"

#include <QStringList>
#include <cstdio>

#include "app/all_headsets.h"
#include "app/check_result_json.h"
#include "app/cli_exit_codes.h"
#include "app/terminal_progress.h"
#include "firmware/firmware_update_run.h"
#include "firmware/network_error.h"
#include "firmware/visible_text.h"
#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"
#include "services/firmware_version_utils.h"
#include "services/updater_error.h"

namespace {

// Names and versions come from the server: printed with control characters escaped, so
// they cannot move the cursor or rewrite the screen.
void printLine(const char* label, const QString& value) {
    // %-18s pads each label to 18 columns, the length of "Installed version:", so every value
    // starts in the same column.
    std::printf("%-18s %s\n", label, visibleText(value).toUtf8().constData());
}

void printCheck(const FirmwareCheckResult& result) {
    const DetectedDevice& device = result.device;
    const FirmwareUpdateInfo& info = result.firmwareInfo;
    printLine("Headset:", QStringLiteral("%1 (0x%2), %3")
                              .arg(device.deviceName)
                              .arg(device.productId, 4, 16, QLatin1Char('0'))
                              .arg(device.displayName));
    printLine("Installed version:", device.currentVersion);
    // Three cases: missing from the server, offered but older than the installed version (the
    // version gets a note), or just the offered version.
    printLine("Offered version:", !info.isFoundOnServer ? QStringLiteral("(not on the server)")
                                  : offeredIsOlder(result)
                                      ? info.version + QStringLiteral(" (older than installed)")
                                      : info.version);
    printLine("Update available:",
              result.isUpdateAvailable() ? QStringLiteral("yes") : QStringLiteral("no"));
    const QList<FirmwareLanguageSelectionOption> options = result.languageOptions();
    for (qsizetype i = 0; i < options.size(); ++i) {
        const FirmwareLanguageSelectionOption& option = options[i];
        // A name equal to its key prints once; otherwise a display name "Deutsch" with key "de"
        // prints as "Deutsch (de)".
        const QString name = option.displayName == option.key
                                 ? option.key
                                 : QStringLiteral("%1 (%2)").arg(option.displayName, option.key);
        // Lines after the first get an empty label, so they line up under "Languages:". The first
        // option is marked as the default, which matches update() picking options.first() when no
        // language is named.
        printLine(i == 0 ? "Languages:" : "",
                  QStringLiteral("%1: %2, version %3%4")
                      .arg(name, option.packet.fileName, option.packet.version,
                           i == 0 ? QStringLiteral(" [default]") : QString()));
    }
}

// Matches the normalized user text against both the key and the display name of each option; the
// first match in list order wins, and nullopt means no option matched.
std::optional<FirmwareLanguageSelectionOption> findLanguage(
    const QList<FirmwareLanguageSelectionOption>& options, const QString& name) {
    const QString wanted = ProductLanguageConfigService::normalizedLanguageKey(name);
    for (const FirmwareLanguageSelectionOption& option : options) {
        if (ProductLanguageConfigService::normalizedLanguageKey(option.key) == wanted ||
            ProductLanguageConfigService::normalizedLanguageKey(option.displayName) == wanted) {
            return option;
        }
    }
    return std::nullopt;
}

QString languageList(const QList<FirmwareLanguageSelectionOption>& options) {
    QStringList keys;
    for (const FirmwareLanguageSelectionOption& option : options)
        keys << option.key;
    return keys.join(QStringLiteral(", "));
}

}  // namespace

void printVerifiedVersion(const QString& version) {
    std::printf("Firmware version verified: %s\n", visibleText(version).toUtf8().constData());
}

// Without JSON, errors propagate to the caller. With JSON, an UpdaterError becomes an error object
// and kExitFailed, unless it is a NetworkError that reports cancellation. That case falls through
// to the same cancelled object as a CancellationError.
QCoro::Task<int> FirmwareCommands::check(bool json) {
    if (!json) {
        const FirmwareCheckResult result = co_await manager_.checkForUpdate(stop_);
        printCheck(result);
        co_return kExitOk;
    }
    try {
        const FirmwareCheckResult result = co_await manager_.checkForUpdate(stop_);
        std::fputs(checkResultJson(result).constData(), stdout);
        co_return kExitOk;
    } catch (const UpdaterError& error) {
        const auto* network = dynamic_cast<const NetworkError*>(&error);
        if (network == nullptr || !network->isCancelled()) {
            std::fputs(
                errorJson(error.typeName(), error.caseName(), error.description(), error.detail())
                    .constData(),
                stdout);
            co_return kExitFailed;
        }
    } catch (const CancellationError&) {
    }
    // Stopped, while the headset or the server was awaited.
    std::fputs(errorJson("CancellationError", "cancelled", QStringLiteral("Cancelled")).constData(),
               stdout);
    // The exit code of a stop comes from CliStop, not from this function.
    co_return progress_.exitCode();
}

QCoro::Task<int> FirmwareCommands::update(std::optional<QString> language, bool allowOlder) {
    // The stage is set before the first await, so it already reads "preparing" while the check
    // runs.
    progress_.setStage(CliUpdateStage::preparing);
    std::printf("Checking the headset and the firmware server...\n");
    std::fflush(stdout);
    const FirmwareCheckResult result = co_await manager_.checkForUpdate(stop_);
    printCheck(result);
    // The installed version is recorded before any exit path below, including the throw for
    // firmware missing from the server.
    cliRecord().before = result.device.currentVersion;
    if (!result.isFoundOnServer()) {
        throw FirmwareUpdateWorkflowError::firmwareNotFound(result.device.deviceName);
    }
    const QList<FirmwareLanguageSelectionOption> options = result.languageOptions();
    std::optional<FirmwareLanguageSelectionOption> selected;
    // The language is resolved before the availability test, so an unknown language name fails
    // even when nothing would be installed.
    if (language) {
        selected = findLanguage(options, *language);
        if (!selected) {
            std::fprintf(stderr, "Error: no firmware for the language '%s'; offered: %s\n",
                         visibleText(*language).toUtf8().constData(),
                         options.isEmpty()
                             ? "one image for all languages"
                             : visibleText(languageList(options)).toUtf8().constData());
            co_return kExitFailed;
        }
    } else if (!options.isEmpty()) {
        selected = options.first();
    }
    if (!result.isUpdateAvailable()) {
        // Nothing is installed, so the after version equals the before version and the exit is a
        // success.
        cliRecord().after = result.device.currentVersion;
        std::printf("The headset already has the offered firmware.\n");
        co_return kExitOk;
    }
    if (offeredIsOlder(result) && !allowOlder) {
        // stdout is flushed first, so the check lines come out before the error when both streams
        // share a terminal.
        std::fflush(stdout);
        std::fprintf(stderr,
                     "Error: the offered firmware %s is older than the installed %s; "
                     "add --allow-older to install it anyway\n",
                     result.firmwareInfo.version.toUtf8().constData(),
                     result.device.currentVersion.toUtf8().constData());
        co_return kExitFailed;
    }

    const FirmwareUpdateInfo info = effectiveFirmwareInfo(result.firmwareInfo, selected);
    TerminalProgress terminal;
    FirmwareUpdateRunHooks hooks;
    // The hooks capture info and terminal by reference; both outlive run, because run is awaited
    // before update returns.
    hooks.downloadStarted = [this, &info] {
        progress_.setStage(CliUpdateStage::downloading);
        std::printf("Downloading %s...\n", visibleText(info.fileName).toUtf8().constData());
        std::fflush(stdout);
    };
    hooks.downloadProgress = terminal.downloadHandler();
    hooks.beforeInstall = [this, &terminal, &info](std::stop_token) -> QCoro::Task<> {
        progress_.setStage(CliUpdateStage::installing);
        terminal.startInstall();
        std::printf("Installing %s...\n", visibleText(info.fileName).toUtf8().constData());
        std::fflush(stdout);
        co_return;
    };
    hooks.installProgress = terminal.installHandler();
    hooks.verifying = terminal.verifyingHandler();
    const ButtonPromptHandler prompt = [](bool active) {
        if (active) std::printf("\nPress the button on the headset to continue.\n");
    };
    FirmwareUpdateRun run(manager_, result.device, info, prompt, std::move(hooks));
    run.keepAwakeWith(&keepAwake_);
    co_await run.run(stop_);
    // These steps run only after run.run completes; an exception from it skips them and the after
    // version is never recorded.
    terminal.finishInstall();
    printVerifiedVersion(run.verifiedVersion());
    // The after version is stored normalized, while the printed line above shows the version as
    // the headset reported it.
    cliRecord().after = FirmwareVersionUtils::normalizedVersion(run.verifiedVersion());
    co_return kExitOk;
}
