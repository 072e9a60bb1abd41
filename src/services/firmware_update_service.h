// Makes a downloaded image the firmware of the connected headset: checks the image, installs
// it through UsbManager, waits for the headset's restart and reads the version back until it
// equals the expected one.
#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "services/button_prompt_callback_context.h"
#include "services/downloaded_firmware.h"
#include "services/firmware_update_workflow_error.h"
#include "services/service_clock.h"
#include "services/transfer_progress.h"
#include "services/usb_manager.h"

class FirmwareUpdateService {
  public:
    static constexpr std::chrono::seconds kRestartWait{3};
    static constexpr std::chrono::seconds kReadInterval{1};
    static constexpr int kMaxVersionReads = 20;

    explicit FirmwareUpdateService(UsbManager usbManager,
                                   ServiceClock& clock = systemServiceClock())
        : usbManager(usbManager), clock_(&clock) {}

    // How a version read back must match the expected one.
    enum class VersionMatch {
        normalized,  // the same normalised version: the build number does not count
        exact,       // the same text, build and release candidate included (exactVersion)
    };

    // install, then verifyInstalledVersion; returns the version as the headset reported it.
    // Errors: FirmwareUpdateWorkflowError (imageVerificationFailed, productMismatch,
    // deviceOperationFailed, versionVerificationFailed, operationInProgress),
    // UpdaterRecognitionError from a failed last read, CancellationError. `progress` follows
    // the data blocks of the device-side update (UsbManager::updateFirmware); `verifying` is
    // called once the device-side update has ended, before the restart wait and the reads.
    //
    // When the headset took the apply command but the result of the update could not be read
    // (see resultUnconfirmed), the version reads decide: the expected version means success,
    // anything else ends in the installation's own deviceOperationFailed, whose detail() then
    // says what the reads found. `step` hears each InstallStep as it starts.
    QCoro::Task<QString> installAndVerify(uint16_t productId, FirmwarePayload payload,
                                          QString expectedVersion, ButtonPromptHandler handler,
                                          std::stop_token stop,
                                          TransferProgressHandler progress = {},
                                          VersionMatch match = VersionMatch::normalized,
                                          std::function<void()> verifying = {},
                                          InstallStepHandler step = {}) const;

    // The image check and the device-side update, without the version reads.
    QCoro::Task<> install(uint16_t productId, FirmwarePayload payload, ButtonPromptHandler handler,
                          std::stop_token stop, TransferProgressHandler progress = {},
                          InstallStepHandler step = {}) const;
    // Waits for the restart, then reads the version up to 20 times a second apart until it
    // matches. Returns the version as the headset reported it. Errors as installAndVerify.
    QCoro::Task<QString> verifyInstalledVersion(uint16_t productId, QString expectedVersion,
                                                std::stop_token stop,
                                                VersionMatch match = VersionMatch::normalized,
                                                InstallStepHandler step = {}) const;

    // The headset button an installation of `productId` may ask the person to press (the
    // handler's active state), or none for a product whose installation never asks.
    static std::optional<UpdateButton> promptButton(uint16_t productId);

    // A failed installation whose outcome only the installed version can tell: the headset
    // acknowledged the apply command, and no result byte reported a failure.
    static bool resultUnconfirmed(const FirmwareUpdateWorkflowError& error);

    UsbManager usbManager;

  private:
    ServiceClock* clock_;
};
