// The voice-prompt language catalogue: the languages a headset can be switched to directly,
// and the language choices among a manifest's per-language images.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "firmware/firmware_update_info.h"
#include "services/detected_device.h"

struct ProductLanguageOption {
    uint16_t id = 0;      // the headset's own language ID
    QString key;          // English name, matched against manifest languages
    QString displayName;  // the language's own name

    bool operator==(const ProductLanguageOption&) const = default;
};

struct FirmwareLanguageSelectionOption {
    // The matching product option's id, or 1000 + position: identifies the choice within
    // one list only and is never sent to a headset.
    uint16_t languageId = 0;
    QString key;
    QString displayName;
    FirmwareFilePacket packet;

    bool operator==(const FirmwareLanguageSelectionOption&) const = default;
};

class ProductLanguageConfigService {
  public:
    // The languages of a product with the parLane profile, in the headset's ID order.
    static const QList<ProductLanguageOption>& parLaneLanguages();
    // Trimmed, lower-cased, without spaces, underscores and hyphens.
    static QString normalizedLanguageKey(const QString& text);
    static QString languageDisplayName(const QString& language);
    // Empty for a product without direct language switching or unknown to the registry.
    static QList<ProductLanguageOption> productLanguageOptions(uint16_t productId);
    // Empty unless the manifest offers at least two language-specific images that differ.
    static QList<FirmwareLanguageSelectionOption> firmwareLanguageOptions(
        const DetectedDevice& device, const FirmwareUpdateInfo& firmwareInfo);
    static FirmwareLanguageSelectionOption makeSelectionOption(
        int position, const FirmwareFilePacket& packet,
        const QList<ProductLanguageOption>& productOptions);
};
