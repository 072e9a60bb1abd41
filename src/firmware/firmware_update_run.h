// One firmware update run, in its fixed order: open a session of the shared
// FirmwareOperationCoordinator, take the firmware to install (fetching the manifest when no
// check result is at hand), download it, install it and verify the version, then end the
// session. Every step after a wait first checks that the run's session is still current.
//
// The user interface drives it and shows its own screens through the hooks; `stage()` tells
// where a failure happened, which decides how it is presented.
#pragma once

#include <QCoroTask>
#include <QUuid>
#include <functional>
#include <optional>
#include <stop_token>

#include "firmware/firmware_update_info.h"
#include "firmware/firmware_update_manager.h"
#include "services/button_prompt_callback_context.h"
#include "services/detected_device.h"
#include "services/downloaded_firmware.h"
#include "services/firmware_operation_coordinator.h"
#include "services/sleep_inhibitor.h"
#include "services/transfer_progress.h"

enum class FirmwareUpdateStage {
    manifestFetch = 0,  // fetching the manifest for a run started without a check result
    download = 1,       // opening the session, downloading, the session checks before install
    installation = 2,   // installing and verifying
};

// Called on the main thread, in this order, each at most once except the progress hooks.
struct FirmwareUpdateRunHooks {
    // The session is open; the download starts.
    std::function<void()> downloadStarted;
    // The run fetched the manifest itself; `info` is the firmware it will install.
    std::function<void(const FirmwareUpdateInfo& info)> manifestFetched;
    // Bytes of the image received against the announced length (total 0 when the server
    // announced none), coalesced; while the download runs.
    TransferProgressHandler downloadProgress;
    // The image is downloaded; awaited before the installation starts (the interface's pause
    // and change of screen). Its CancellationError fails the run.
    std::function<QCoro::Task<>(std::stop_token stop)> beforeInstall;
    // Data blocks the headset acknowledged against the blocks of the whole installation,
    // coalesced; the last figure arrives before the headset's restart and the version reads.
    TransferProgressHandler installProgress;
    // The device-side update has ended; the wait for the restart and the version reads begin.
    std::function<void()> verifying;
    // Each step of the installation as it starts (writing, the restart, the version reads).
    InstallStepHandler installStep;
    // The firmware `installed` is installed and verified; awaited while the session is still
    // held (the interface shows the result and pauses before its finish screen). Its
    // CancellationError fails the run.
    std::function<QCoro::Task<>(FirmwareUpdateInfo installed, std::stop_token stop)> afterInstall;
};

class FirmwareUpdateRun {
  public:
    // `info` is the effective firmware info of the check (effectiveFirmwareInfo), or nothing
    // when no check result is at hand. `manager` must outlive the run.
    FirmwareUpdateRun(
        const FirmwareUpdateManager& manager, DetectedDevice device,
        std::optional<FirmwareUpdateInfo> info, ButtonPromptHandler handler,
        FirmwareUpdateRunHooks hooks = {},
        FirmwareOperationCoordinator& sessions = FirmwareOperationCoordinator::shared());

    // Returns the firmware info that was installed and verified. Fails with the failing
    // step's error, unchanged. The session, once opened, is ended by a separate task after
    // the run, whatever its outcome; the outcome never waits for it.
    QCoro::Task<FirmwareUpdateInfo> run(std::stop_token stop);

    // Holds an inhibitor lock of `inhibitor` (which must outlive the run) from the start of
    // the download to the end of the run, whatever its outcome, so that the computer neither
    // sleeps nor shuts down meanwhile.
    void keepAwakeWith(const SleepInhibitor* inhibitor) { inhibitor_ = inhibitor; }

    // What the inhibitor lock tells the desktop.
    static QString keepAwakeReason();

    FirmwareUpdateStage stage() const { return stage_; }
    // After the download: what was downloaded for the installation.
    const std::optional<DownloadedFirmware>& downloaded() const { return downloaded_; }
    // After a successful run: the version as the headset reported it at the check.
    const QString& verifiedVersion() const { return verifiedVersion_; }

  private:
    QCoro::Task<FirmwareUpdateInfo> runSteps(QUuid session, std::stop_token stop);

    const FirmwareUpdateManager& manager_;
    DetectedDevice device_;
    std::optional<FirmwareUpdateInfo> info_;
    ButtonPromptHandler handler_;
    FirmwareUpdateRunHooks hooks_;
    FirmwareOperationCoordinator& sessions_;
    const SleepInhibitor* inhibitor_ = nullptr;
    FirmwareUpdateStage stage_ = FirmwareUpdateStage::download;
    std::optional<DownloadedFirmware> downloaded_;
    QString verifiedVersion_;
};
