// The typed face of the device link: strings, records and thrown errors in place of
// product IDs, text buffers and status codes. Every operation blocks for as long as the
// device call takes; callers run them as device jobs (DeviceIOCoordinator), never on the
// main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "services/button_prompt_callback_context.h"
#include "services/detected_device.h"
#include "services/downloaded_firmware.h"
#include "services/transfer_progress.h"
#include "services/updater_recognition_error.h"

// What the product registry says about a product.
struct DeviceProductInfo {
    uint16_t productId = 0;
    QString modelName;  // trimmed, never empty
    std::optional<QString> baseModelName;
    DeviceLanguageProfile languageProfile = DeviceLanguageProfile::none;

    bool operator==(const DeviceProductInfo&) const = default;
};

class DeviceBridge {
  public:
    // |status| 1 → deviceNotFound; 2 or 21 → unsupportedDevice(productId); else versionFailed.
    static UpdaterRecognitionError recognitionError(int32_t status, uint16_t productId);

    // Throw UpdaterRecognitionError.
    static DeviceProductInfo readProductInfo(uint16_t productId);
    static QString readFirmwareVersion(uint16_t productId);  // never empty
    static DetectedDevice detectConnectedDevice();

    // Never throws.
    static std::optional<QString> readDeviceModelName(uint16_t productId);

    // Throws FirmwareUpdateWorkflowError::deviceOperationFailed, which says whether the
    // headset had taken the apply command and whether it failed to return from a restart.
    // `progress`, when given, receives the acknowledged data blocks against the
    // installation's total; the caller keeps it alive for the call.
    static void installFirmware(uint16_t productId, const FirmwarePayload& payload,
                                ButtonPromptHandler handler,
                                TransferProgressRelay* progress = nullptr);

    // The image's product ID, or a negative device status. Never throws; touches no device.
    static int32_t readImageProductId(const FirmwarePayload& payload);
};
