// A recognised headset and its voice-prompt language profile.
#pragma once

#include <QString>
#include <cstdint>

enum class DeviceLanguageProfile { none, parLane };

struct DetectedDevice {
    uint16_t productId = 0;
    QString deviceName;   // registry model name: the manifest's product key
    QString displayName;  // the name shown to the user
    DeviceLanguageProfile languageProfile = DeviceLanguageProfile::none;
    QString currentVersion;  // as the headset reports it, trimmed; not normalised

    bool operator==(const DetectedDevice&) const = default;
};
