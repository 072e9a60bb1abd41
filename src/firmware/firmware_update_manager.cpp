/*
 * Bundles the USB manager and the three firmware services into one object whose members are all
 * const, and offers the two operations the interface starts directly. checkForUpdate reads the
 * connected device first, because the manifest lookup needs its device name; applyLanguage passes
 * straight to the USB manager.
 */
#include "firmware/firmware_update_manager.h"

#include <utility>

#include "services/cancellation.h"

FirmwareUpdateManager::FirmwareUpdateManager(UsbManager usbManager,
                                             FirmwareManifestService manifestService,
                                             FirmwareDownloadService downloadService,
                                             FirmwareUpdateService updateService)
    : usbManager(usbManager),
      manifestService(std::move(manifestService)),
      downloadService(std::move(downloadService)),
      updateService(std::move(updateService)) {}

FirmwareUpdateManager FirmwareUpdateManager::makeDefault(QUrl baseURL,
                                                         std::shared_ptr<HttpClient> http,
                                                         ServiceClock& clock) {
    // The same baseURL and HTTP client serve both the manifest and the downloads; each UsbManager
    // is a fresh default instance.
    return FirmwareUpdateManager(
        UsbManager{}, FirmwareManifestService(baseURL, QString::fromLatin1(kManifestPath), http),
        FirmwareDownloadService::makeDefault(baseURL, http),
        FirmwareUpdateService(UsbManager{}, clock));
}

QCoro::Task<FirmwareCheckResult> FirmwareUpdateManager::checkForUpdate(std::stop_token stop) const {
    // A stop already requested fails here, before the device is touched.
    throwIfCancelled(stop);
    DetectedDevice device = co_await usbManager.readConnectedDevice(stop);
    // The same stop token covers both waits; the manifest is looked up only with the name the
    // device reported.
    FirmwareUpdateInfo info = co_await manifestService.fetchUpdateInfo(device.deviceName, stop);
    co_return FirmwareCheckResult{std::move(device), std::move(info)};
}

QCoro::Task<> FirmwareUpdateManager::applyLanguage(uint16_t productId, uint16_t languageId,
                                                   std::stop_token stop) const {
    throwIfCancelled(stop);
    co_await usbManager.setLanguage(productId, languageId, stop);
}
