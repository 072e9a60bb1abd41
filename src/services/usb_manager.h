// The application's entry to a connected headset. Each operation is one device call, run as
// a device job of the shared DeviceIOCoordinator after a cancellation check, so it never
// blocks the main thread and never overlaps another device call. Errors pass through
// unchanged: CancellationError, operationInProgress, and the bridge's errors. A call that
// finds the headset in use by another process (another updater) fails with
// operationInProgress too, with a description that says another updater is using the headset.
//
// Stateless: any number of instances share the one coordinator. Start operations on the
// main thread.
#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <stop_token>

#include "services/button_prompt_callback_context.h"
#include "services/detected_device.h"
#include "services/downloaded_firmware.h"
#include "services/transfer_progress.h"

class UsbManager {
  public:
    QCoro::Task<DetectedDevice> readConnectedDevice(std::stop_token stop) const;
    // Trimmed, never empty.
    QCoro::Task<QString> readInstalledVersion(uint16_t productId, std::stop_token stop) const;
    // A failed status becomes the bridge's recognitionError for `productId`.
    QCoro::Task<uint16_t> readLanguage(uint16_t productId, std::stop_token stop) const;
    QCoro::Task<> setLanguage(uint16_t productId, uint16_t languageId, std::stop_token stop) const;
    // Blocks a worker for the whole installation (minutes). The job keeps its own copy of the
    // payload and the handler until it ends. `progress` gets the acknowledged data blocks of
    // the installation on the main thread, coalesced; the last figure arrives before the call
    // returns.
    QCoro::Task<> updateFirmware(uint16_t productId, FirmwarePayload payload,
                                 ButtonPromptHandler handler, std::stop_token stop,
                                 TransferProgressHandler progress = {}) const;

    // How many installations the headsets reported as applied in this process. An
    // installation that ends after its caller was cancelled still counts, although the caller
    // only sees the cancellation: this tells a stopped run whether the image is on the headset.
    static uint64_t appliedInstallations();
};
