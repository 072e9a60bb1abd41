/*
 * Turns a manifest's per-language images into choices a user can pick. firmwareLanguageOptions
 * drops the "Unified" packets and, when two or more remain, makeSelectionOption pairs each with
 * the product's switchable language of the same normalized name. A packet with no match gets an ID
 * counted from 1000 plus its position and a name from kDisplayNames. Every comparison goes through
 * normalizedLanguageKey, so case, spaces, underscores and hyphens never decide a match.
 */
#include "firmware/product_language_config_service.h"

#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "services/device_bridge.h"
#include "services/updater_recognition_error.h"

namespace {

struct DisplayNameEntry {
    QStringView language;
    QStringView displayName;
};

// Tried in order, the first match wins. Wider than the parLane table: it names the
// languages of every product's per-language images, not only the switchable ones.
constexpr DisplayNameEntry kDisplayNames[] = {
    {u"English", u"English"},
    {u"French", u"Français"},
    {u"German", u"Deutsch"},
    {u"Spanish", u"Español"},
    {u"Italian", u"Italiano"},
    {u"Portuguese", u"Português"},
    {u"EuropeanPortuguese", u"Português"},
    {u"BrazilianPortuguese", u"Português"},
    {u"Russian", u"Русский"},
    {u"Finnish", u"Suomi"},
    {u"Japanese", u"日本語"},
    {u"Korean", u"한국어"},
    {u"Chinese", u"中文"},
    {u"Dutch", u"Nederlands"},
    {u"Polish", u"Polski"},
    {u"Czech", u"Čeština"},
};

// Choices that match no product language are numbered from here, above every language ID a
// headset uses.
constexpr int64_t kUnmatchedLanguageIdBase = 1000;

}  // namespace

// The function-local static is built once, on first call, and every caller gets a reference to
// that same list.
const QList<ProductLanguageOption>& ProductLanguageConfigService::parLaneLanguages() {
    // The IDs are the headset's own language numbers; the order is the headset's too.
    static const QList<ProductLanguageOption> languages{
        {0, QStringLiteral("English"), QStringLiteral("English")},
        {1, QStringLiteral("French"), QStringLiteral("Français")},
        {2, QStringLiteral("Spanish"), QStringLiteral("Español")},
        {3, QStringLiteral("Italian"), QStringLiteral("Italiano")},
        {4, QStringLiteral("German"), QStringLiteral("Deutsch")},
        {5, QStringLiteral("Dutch"), QStringLiteral("Nederlands")},
        {6, QStringLiteral("Russian"), QStringLiteral("Русский")},
        {7, QStringLiteral("Chinese"), QStringLiteral("中文")},
        {8, QStringLiteral("Korean"), QStringLiteral("한국어")},
        {9, QStringLiteral("Japanese"), QStringLiteral("日本語")},
        {10, QStringLiteral("Finnish"), QStringLiteral("Suomi")},
    };
    return languages;
}

QString ProductLanguageConfigService::normalizedLanguageKey(const QString& text) {
    QString key = text.trimmed().toLower();
    // Example: " Brazilian_Portuguese" becomes "brazilianportuguese", which matches the table's
    // "BrazilianPortuguese".
    key.removeIf([](QChar c) { return c == u' ' || c == u'_' || c == u'-'; });
    return key;
}

QString ProductLanguageConfigService::languageDisplayName(const QString& language) {
    const QString key = normalizedLanguageKey(language);
    // Both sides are normalized, so "european-portuguese" finds "EuropeanPortuguese"; a language
    // not in the table, such as "Swedish", is shown as its own trimmed text.
    for (const DisplayNameEntry& entry : kDisplayNames) {
        if (normalizedLanguageKey(entry.language.toString()) == key) {
            return entry.displayName.toString();
        }
    }
    return language.trimmed();
}

QList<ProductLanguageOption> ProductLanguageConfigService::productLanguageOptions(
    uint16_t productId) {
    // Only UpdaterRecognitionError is caught, so any other exception from the registry lookup
    // still propagates.
    try {
        // A registry lookup only; no headset is opened.
        const DeviceProductInfo info = DeviceBridge::readProductInfo(productId);
        if (info.languageProfile == DeviceLanguageProfile::parLane) return parLaneLanguages();
    } catch (const UpdaterRecognitionError&) {
        // A product the registry does not know has no languages to switch to.
    }
    return {};
}

QList<FirmwareLanguageSelectionOption> ProductLanguageConfigService::firmwareLanguageOptions(
    const DetectedDevice& device, const FirmwareUpdateInfo& firmwareInfo) {
    // Every packet installing the same image leaves nothing to choose.
    if (!firmwareInfo.hasDifferentFiles) return {};

    // Normalized like the packet languages, so "unified", "UNIFIED" or " Unified " all drop out.
    const QString unified = normalizedLanguageKey(QStringLiteral("Unified"));
    QList<FirmwareFilePacket> packets;
    for (const FirmwareFilePacket& packet : firmwareInfo.languagePackets) {
        if (normalizedLanguageKey(packet.language) != unified) packets.append(packet);
    }
    // With zero or one non-unified packet there is nothing to choose, even when hasDifferentFiles
    // is set.
    if (packets.size() < 2) return {};

    const QList<ProductLanguageOption> productOptions = productLanguageOptions(device.productId);
    QList<FirmwareLanguageSelectionOption> options;
    options.reserve(packets.size());
    // position counts only the kept packets, so unmatched IDs run 1000, 1001, ... in this filtered
    // order.
    for (qsizetype position = 0; position < packets.size(); ++position) {
        options.append(
            makeSelectionOption(static_cast<int>(position), packets[position], productOptions));
    }
    return options;
}

FirmwareLanguageSelectionOption ProductLanguageConfigService::makeSelectionOption(
    int position, const FirmwareFilePacket& packet,
    const QList<ProductLanguageOption>& productOptions) {
    FirmwareLanguageSelectionOption option;
    option.packet = packet;

    const QString language = normalizedLanguageKey(packet.language);
    const auto match = std::find_if(productOptions.begin(), productOptions.end(),
                                    [&](const ProductLanguageOption& product) {
                                        return normalizedLanguageKey(product.key) == language;
                                    });
    // A match takes the product's id, key and native name, so the choice lines up with the
    // headset's own language numbering.
    if (match != productOptions.end()) {
        option.languageId = match->id;
        option.key = match->key;
        option.displayName = match->displayName;
        return option;
    }

    // Example: an unmatched packet at position 2 gets 1002; the clamp keeps the sum within
    // uint16_t, so positions past 64535 all get 65535.
    option.languageId = static_cast<uint16_t>(std::clamp<int64_t>(
        kUnmatchedLanguageIdBase + position, 0, std::numeric_limits<uint16_t>::max()));
    option.key = packet.language;
    option.displayName = languageDisplayName(packet.language);
    return option;
}
