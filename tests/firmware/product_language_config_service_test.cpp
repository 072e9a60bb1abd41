/*
 * Checks the language catalogue that turns a firmware manifest's language packets into choices for
 * a detected headset. Keys are compared after trimming, lowercasing and dropping spaces,
 * underscores and hyphens, and display names come from a fixed table with the trimmed text as
 * fallback. A packet whose key matches the product's language table takes that entry's id, key and
 * name; otherwise it gets 1000 plus its position, capped at 65535. firmwareLanguageOptions runs
 * each kept packet of a manifest through that step, and the tests expect no options when the
 * manifest reports one file for all languages or fewer than two packets remain once Unified ones
 * are dropped.
 */
#include "firmware/product_language_config_service.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <cstdint>
#include <ostream>

#include "tests/support/qt_printers.h"

// Lets gtest show an option's id, key, display name and packet file when an equality check fails.
static void PrintTo(const FirmwareLanguageSelectionOption& option, std::ostream* out) {
    *out << "{" << option.languageId << ", " << option.key.toStdString() << ", "
         << option.displayName.toStdString() << ", " << option.packet.fileName.toStdString() << "}";
}
static void PrintTo(const ProductLanguageOption& option, std::ostream* out) {
    *out << "{" << option.id << ", " << option.key.toStdString() << ", "
         << option.displayName.toStdString() << "}";
}

namespace {

using Catalogue = ProductLanguageConfigService;

// The registry knows this product but gives it no language list, so its options fall back to
// position-based ids.
constexpr uint16_t kRegisteredProduct = 0x3350;  // VX-E, without direct language switching
// The registry has no entry for this id; the tests expect it handled like a product without
// languages.
constexpr uint16_t kUnknownProduct = 0x0001;

// Every packet carries version 1.0, so only the language and file name vary between cases.
FirmwareFilePacket packet(const QString& language, const QString& fileName) {
    return {language, fileName, QStringLiteral("1.0")};
}

// A manifest result whose packets each name their own file.
FirmwareUpdateInfo manifestWith(const QStringList& languages) {
    FirmwareUpdateInfo info;
    // Files are named f0.img, f1.img and so on by index, so each option's packet can be told apart
    // when comparing.
    for (qsizetype i = 0; i < languages.size(); ++i) {
        info.languagePackets.append(packet(languages[i], QStringLiteral("f%1.img").arg(i)));
    }
    info.version = QStringLiteral("1.0");
    // value(0) yields a default packet on an empty list, so an empty manifest gets an empty file
    // name instead of an out-of-range access.
    info.fileName = info.languagePackets.value(0).fileName;
    // Two or more languages count as different files; a test overrides this to model one image
    // shared by all languages.
    info.hasDifferentFiles = languages.size() > 1;
    // Only a manifest with at least one packet counts as found.
    info.isFoundOnServer = !languages.isEmpty();
    return info;
}

FirmwareLanguageSelectionOption option(uint16_t id, const QString& key, const QString& display,
                                       const FirmwareFilePacket& packet) {
    return {id, key, display, packet};
}

TEST(LanguageCatalogueTest, Normalisation) {
    struct Case {
        const char* text;
        const char* key;
    };
    // Letters are lowercased, non-ASCII ones too, and the empty string stays empty; a tab inside
    // the text survives.
    const Case cases[] = {
        {"European Portuguese", "europeanportuguese"},
        {"european_portuguese", "europeanportuguese"},
        {"European-Portuguese", "europeanportuguese"},
        {" \t\nEnglish\r\n", "english"},
        {"E n_g-l i s h", "english"},
        {"ČEŠTINA", "čeština"},
        {"Eng\tlish", "eng\tlish"},  // only spaces, underscores and hyphens go
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Catalogue::normalizedLanguageKey(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.key));
    }
}

TEST(LanguageCatalogueTest, DisplayNames) {
    struct Case {
        const char* language;
        const char* display;
    };
    // The name is normalised before lookup, so " european-portuguese " and "Brazilian_Portuguese"
    // reach the same entry; unknown names are only trimmed, keeping their case and inner
    // separators.
    const Case cases[] = {
        {"English", "English"},
        {"french", "Français"},
        {"GERMAN", "Deutsch"},
        {"Spanish", "Español"},
        {"Italian", "Italiano"},
        {"Portuguese", "Português"},
        {" european-portuguese ", "Português"},
        {"Brazilian_Portuguese", "Português"},
        {"Russian", "Русский"},
        {"Finnish", "Suomi"},
        {"Japanese", "日本語"},
        {"Korean", "한국어"},
        {"Chinese", "中文"},
        {"Dutch", "Nederlands"},
        {"Polish", "Polski"},
        {"czech", "Čeština"},
        {" Swedish\n", "Swedish"},    // unknown: trimmed only
        {"  sWe_dish ", "sWe_dish"},  // case and inner characters kept
        {"Unified", "Unified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(Catalogue::languageDisplayName(QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.display));
    }
}

TEST(LanguageCatalogueTest, ParLaneTableIsTheHeadsetsLanguageNumbering) {
    // Equality is checked entry by entry, so reordering the table would change the id that goes
    // with each language.
    const QList<ProductLanguageOption> expected{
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
    EXPECT_EQ(Catalogue::parLaneLanguages(), expected);
}

TEST(LanguageCatalogueTest, ProductOptionsComeFromTheRegistry) {
    // No registered product has direct language switching; an unknown one is no failure.
    EXPECT_TRUE(Catalogue::productLanguageOptions(kRegisteredProduct).isEmpty());
    EXPECT_TRUE(Catalogue::productLanguageOptions(kUnknownProduct).isEmpty());
}

TEST(LanguageCatalogueTest, SelectionOptionPrefersTheProductTable) {
    const QList<ProductLanguageOption>& parLane = Catalogue::parLaneLanguages();
    const FirmwareFilePacket english = packet(QStringLiteral("English"), QStringLiteral("e.img"));
    const FirmwareFilePacket portuguese =
        packet(QStringLiteral("Portuguese"), QStringLiteral("p.img"));
    const FirmwareFilePacket spacedKorean =
        packet(QStringLiteral(" ko-rean "), QStringLiteral("k.img"));
    const FirmwareFilePacket european =
        packet(QStringLiteral(" european-portuguese "), QStringLiteral("ep.img"));

    struct Case {
        const char* name;
        int position;
        FirmwareFilePacket packet;
        const QList<ProductLanguageOption>& products;
        FirmwareLanguageSelectionOption expected;
    };
    // Declared before the cases because each Case holds a reference to its product list.
    const QList<ProductLanguageOption> none;
    // On a key match the product entry's id, key and name win whatever the position; otherwise the
    // id is 1000 plus the position, the key is the packet's language as written and the name comes
    // from the display table. The clamp: 64535 gives 1000 + 64535 = 65535, and 70000 would give
    // 71000, so both end at 65535.
    const Case cases[] = {
        {"parLane match", 0, english, parLane,
         option(0, QStringLiteral("English"), QStringLiteral("English"), english)},
        {"parLane match whatever the position", 5, spacedKorean, parLane,
         option(8, QStringLiteral("Korean"), QStringLiteral("한국어"), spacedKorean)},
        {"parLane product, display-name table only", 1, portuguese, parLane,
         option(1001, QStringLiteral("Portuguese"), QStringLiteral("Português"), portuguese)},
        {"no product options", 0, english, none,
         option(1000, QStringLiteral("English"), QStringLiteral("English"), english)},
        {"key kept exactly as written", 2, european, none,
         option(1002, QStringLiteral(" european-portuguese "), QStringLiteral("Português"),
                european)},
        {"id clamped at the top", 70000, english, none,
         option(65535, QStringLiteral("English"), QStringLiteral("English"), english)},
        {"last id before the clamp", 64535, english, none,
         option(65535, QStringLiteral("English"), QStringLiteral("English"), english)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Catalogue::makeSelectionOption(c.position, c.packet, c.products), c.expected);
    }

    // The first product option with the key wins.
    const QList<ProductLanguageOption> duplicated{
        {4, QStringLiteral("English"), QStringLiteral("first")},
        {9, QStringLiteral("english"), QStringLiteral("second")},
    };
    // Both entries normalise to "english"; id 4 shows the search stops at the first match.
    EXPECT_EQ(Catalogue::makeSelectionOption(0, english, duplicated).languageId, 4);
}

TEST(LanguageCatalogueTest, FirmwareOptionsForAProductWithoutLanguageSwitching) {
    DetectedDevice device;
    device.productId = kRegisteredProduct;
    device.deviceName = QStringLiteral("VX-E");

    const FirmwareUpdateInfo info =
        manifestWith({QStringLiteral("English"), QStringLiteral("Portuguese")});
    // With no product languages, ids follow position from 1000 and display names come from the
    // table, so Portuguese shows as Português.
    const QList<FirmwareLanguageSelectionOption> expected{
        option(1000, QStringLiteral("English"), QStringLiteral("English"), info.languagePackets[0]),
        option(1001, QStringLiteral("Portuguese"), QStringLiteral("Português"),
               info.languagePackets[1]),
    };
    EXPECT_EQ(Catalogue::firmwareLanguageOptions(device, info), expected);

    // An unknown product is treated as one without product languages.
    device.productId = kUnknownProduct;
    EXPECT_EQ(Catalogue::firmwareLanguageOptions(device, info), expected);
}

TEST(LanguageCatalogueTest, FirmwareOptionsOnlyWhenTheLanguageChangesTheImage) {
    DetectedDevice device;
    device.productId = kRegisteredProduct;

    struct Case {
        const char* name;
        FirmwareUpdateInfo info;
        QList<uint16_t> ids;  // of the options, in order
    };
    FirmwareUpdateInfo sameFile =
        manifestWith({QStringLiteral("English"), QStringLiteral("French")});
    // The packets still name different files, so expecting no options shows the flag, not the file
    // names, decides.
    sameFile.hasDifferentFiles = false;
    // "u_nified " normalises to "unified", so both Unified packets go and German and Dutch take
    // positions 0 and 1, ids 1000 and 1001, even though both are in the parLane table, because
    // this product has no language list.
    FirmwareUpdateInfo unifiedPositions =
        manifestWith({QStringLiteral("Unified"), QStringLiteral("German"),
                      QStringLiteral("u_nified "), QStringLiteral("Dutch")});

    // English beside Unified leaves one packet, so nothing is offered; two English packets are not
    // merged and give two options.
    const Case cases[] = {
        {"one image for all", sameFile, {}},
        {"English and Unified",
         manifestWith({QStringLiteral("English"), QStringLiteral("Unified")}),
         {}},
        {"a single language", manifestWith({QStringLiteral("English")}), {}},
        {"no packets", manifestWith({}), {}},
        {"same language twice, both offered",
         manifestWith({QStringLiteral("English"), QStringLiteral("English")}),
         {1000, 1001}},
        // Positions count the kept packets only.
        {"Unified in any spelling dropped", unifiedPositions, {1000, 1001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<uint16_t> ids;
        for (const auto& o : Catalogue::firmwareLanguageOptions(device, c.info)) {
            ids.append(o.languageId);
        }
        EXPECT_EQ(ids, c.ids);
    }

    // The kept options must carry the German and Dutch packets from manifest indexes 1 and 3.
    const auto options = Catalogue::firmwareLanguageOptions(device, unifiedPositions);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].packet, unifiedPositions.languagePackets[1]);
    EXPECT_EQ(options[1].packet, unifiedPositions.languagePackets[3]);
}

}  // namespace
