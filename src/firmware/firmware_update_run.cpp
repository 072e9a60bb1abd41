/*
 * Carries out one firmware update as a coroutine that holds a coordinator session. run opens the
 * session and makes sure it is released, while runSteps does the work: it takes the check's info
 * or fetches the manifest, downloads, installs and verifies, and calls the hooks between steps.
 * stage_ follows the run so that a failure can be placed, and downloaded_ and verifiedVersion_ are
 * filled as their steps succeed.
 */
#include "firmware/firmware_update_run.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "services/cancellation.h"
#include "services/installation_failure_detail.h"
#include "services/updater_error.h"

FirmwareUpdateRun::FirmwareUpdateRun(const FirmwareUpdateManager& manager, DetectedDevice device,
                                     std::optional<FirmwareUpdateInfo> info,
                                     ButtonPromptHandler handler, FirmwareUpdateRunHooks hooks,
                                     FirmwareOperationCoordinator& sessions)
    : manager_(manager),
      device_(std::move(device)),
      info_(std::move(info)),
      handler_(std::move(handler)),
      hooks_(std::move(hooks)),
      sessions_(sessions) {}

QCoro::Task<FirmwareUpdateInfo> FirmwareUpdateRun::run(std::stop_token stop) {
    // Set before the session opens, so a failure while waiting for the session counts as the
    // download stage.
    stage_ = FirmwareUpdateStage::download;
    const QUuid session = co_await sessions_.beginSession(stop);
    // Ends the session on every way out, in a task of its own on the next turn of the event
    // loop, so that the run's outcome is reported first.
    struct SessionRelease {
        FirmwareOperationCoordinator& sessions;
        QUuid session;
        // Runs when the coroutine frame ends, by return or by exception; the posted lambda copies
        // the id but refers to the coordinator, which must still exist on the next turn of the
        // event loop.
        ~SessionRelease() {
            QTimer::singleShot(
                0, [&coordinator = sessions, id = session] { coordinator.endSession(id); });
        }
    } release{sessions_, session};
    co_return co_await runSteps(session, stop);
}

QString FirmwareUpdateRun::keepAwakeReason() {
    return QStringLiteral(
        "A firmware update of the headset is under way; cutting it short could leave the headset "
        "unusable.");
}

QCoro::Task<FirmwareUpdateInfo> FirmwareUpdateRun::runSteps(QUuid session, std::stop_token stop) {
    throwIfCancelled(stop);
    // Without an inhibitor an empty Hold stands in; the hold lasts until runSteps ends, covering
    // the download, the installation and afterInstall.
    const SleepInhibitor::Hold awake =
        inhibitor_ ? inhibitor_->hold(keepAwakeReason()) : SleepInhibitor::Hold();
    if (hooks_.downloadStarted) hooks_.downloadStarted();

    FirmwareUpdateInfo info;
    if (info_) {
        info = *info_;
    } else {
        // The stage is manifestFetch only while the fetch runs, then returns to download.
        stage_ = FirmwareUpdateStage::manifestFetch;
        info = co_await manager_.manifestService.fetchUpdateInfo(device_.deviceName, stop);
        stage_ = FirmwareUpdateStage::download;
        if (hooks_.manifestFetched) hooks_.manifestFetched(info);
    }

    co_await sessions_.validateSession(session, stop);
    FirmwarePayload payload = co_await manager_.downloadService.downloadFirmware(
        info.fileName, info.downloadBaseURL, stop, hooks_.downloadProgress);
    co_await sessions_.validateSession(session, stop);
    // Filled before the installation, so it is readable even when the installation fails.
    downloaded_ =
        DownloadedFirmware{device_.productId, info.fileName, info.version, std::move(payload)};
    // A stop that arrived while the download finished is caught before beforeInstall starts.
    throwIfCancelled(stop);
    if (hooks_.beforeInstall) co_await hooks_.beforeInstall(stop);

    stage_ = FirmwareUpdateStage::installation;
    co_await sessions_.validateSession(session, stop);
    // The blocks the headset acknowledged, for what a failure says about its state.
    auto blocksWritten = std::make_shared<qint64>(0);
    TransferProgressHandler progress = [blocksWritten,
                                        forward = hooks_.installProgress](TransferProgress figure) {
        *blocksWritten = std::max(*blocksWritten, figure.done);
        if (forward) forward(figure);
    };
    try {
        verifiedVersion_ = co_await manager_.updateService.installAndVerify(
            device_.productId, downloaded_->payload, info.version, handler_, stop,
            std::move(progress), FirmwareUpdateService::VersionMatch::normalized, hooks_.verifying,
            hooks_.installStep);
    } catch (UpdaterError& error) {
        // An error that already has a detail keeps it; any other gets one from the version read at
        // the check and the acknowledged blocks, and is rethrown either way.
        if (error.detail().isEmpty())
            error.setDetail(
                installationFailureDetail(error, device_.currentVersion, *blocksWritten));
        throw;
    }
    if (hooks_.afterInstall) {
        // Awaited while the session is still held, since its release is only posted after runSteps
        // returns.
        QCoro::Task<> shown = hooks_.afterInstall(info, stop);
        co_await std::move(shown);
    }
    co_return info;
}
