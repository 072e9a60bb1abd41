// The outcome of a firmware check: the recognised headset and what the server offers for it,
// and how the updater reads it.
#pragma once

#include <QList>
#include <optional>

#include "firmware/firmware_update_info.h"
#include "firmware/product_language_config_service.h"
#include "services/detected_device.h"

struct FirmwareCheckResult {
    DetectedDevice device;
    FirmwareUpdateInfo firmwareInfo;

    bool operator==(const FirmwareCheckResult&) const = default;

    bool isFoundOnServer() const { return firmwareInfo.isFoundOnServer; }
    // On the server, and the normalised versions differ or the language images differ (so
    // equal versions still count when the choice of language changes the image).
    bool isUpdateAvailable() const;
    // The choices among the per-language images; the first is preselected.
    QList<FirmwareLanguageSelectionOption> languageOptions() const;
};

// What an update run installs: `info`, with version and file name of the selected language
// option's image when one is selected.
FirmwareUpdateInfo effectiveFirmwareInfo(
    const FirmwareUpdateInfo& info, const std::optional<FirmwareLanguageSelectionOption>& selected);
