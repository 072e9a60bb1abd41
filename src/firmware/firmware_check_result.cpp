/*
 * Decides from a check result whether an update is offered, and which version and file name an
 * update run installs.
 */
#include "firmware/firmware_check_result.h"

#include "services/firmware_version_utils.h"

bool FirmwareCheckResult::isUpdateAvailable() const {
    if (!firmwareInfo.isFoundOnServer) return false;
    return FirmwareVersionUtils::normalizedVersion(device.currentVersion) !=
               FirmwareVersionUtils::normalizedVersion(firmwareInfo.version) ||
           firmwareInfo.hasDifferentFiles;
}

QList<FirmwareLanguageSelectionOption> FirmwareCheckResult::languageOptions() const {
    return ProductLanguageConfigService::firmwareLanguageOptions(device, firmwareInfo);
}

FirmwareUpdateInfo effectiveFirmwareInfo(
    const FirmwareUpdateInfo& info,
    const std::optional<FirmwareLanguageSelectionOption>& selected) {
    FirmwareUpdateInfo effective = info;
    // Only the version and file name come from the selected option; every other field keeps its
    // value from info.
    if (selected) {
        effective.version = selected->packet.version;
        effective.fileName = selected->packet.fileName;
    }
    return effective;
}
