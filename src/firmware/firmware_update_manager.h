// The firmware side's entry point for the user interface: which headset is connected and
// what the server offers for it, a headset's voice-prompt language, and the services an
// update run calls.
//
// Holds no mutable state. Device work is serialised by the shared DeviceIOCoordinator, not
// here: a check while another device operation runs is refused with operationInProgress.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "firmware/firmware_check_result.h"
#include "firmware/firmware_download_service.h"
#include "firmware/firmware_manifest_service.h"
#include "firmware/http_client.h"
#include "services/firmware_update_service.h"
#include "services/service_clock.h"
#include "services/usb_manager.h"

class FirmwareUpdateManager {
  public:
    static constexpr char kManifestPath[] = "Firmware";

    FirmwareUpdateManager(UsbManager usbManager, FirmwareManifestService manifestService,
                          FirmwareDownloadService downloadService,
                          FirmwareUpdateService updateService);
    // As the application builds it: the manifest "Firmware" and the default download
    // service under `baseURL`, over `http`.
    static FirmwareUpdateManager makeDefault(QUrl baseURL, std::shared_ptr<HttpClient> http,
                                             ServiceClock& clock = systemServiceClock());

    // Reads the connected headset, then the manifest line for its device name. Errors:
    // CancellationError, operationInProgress, the recognition errors, the manifest's errors
    // (NetworkError, serverStatusCode, invalidServerResponse). A product the manifest does
    // not list is a normal result (isFoundOnServer false).
    QCoro::Task<FirmwareCheckResult> checkForUpdate(std::stop_token stop) const;

    // Sets the headset's voice-prompt language to a device language ID. Errors:
    // CancellationError, operationInProgress, the recognition error of a failed command.
    QCoro::Task<> applyLanguage(uint16_t productId, uint16_t languageId,
                                std::stop_token stop) const;

    const UsbManager usbManager;
    const FirmwareManifestService manifestService;
    const FirmwareDownloadService downloadService;
    const FirmwareUpdateService updateService;
};
