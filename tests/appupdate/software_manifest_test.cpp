/*
 * Checks that manifest text is decoded and then reduced to one version and file name for a given
 * product key. A line of the form key:version:file is a version line and key:number is a suffix
 * line; the result joins the last version line's version to the last suffix, or to 0 when there is
 * none. Keys match whole and ignoring case, other keys are skipped, and any Unicode line break
 * splits lines. Decoding reads the bytes as UTF-8 and falls back to Latin-1 when they are not
 * valid UTF-8.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "appupdate/software_manifest.h"
#include "firmware/manifest_text.h"
#include "tests/support/qt_printers.h"

namespace {

// Key for every table case; the cases vary its letter case and add a trailing character to show
// the whole key must match.
const QString kProduct = QStringLiteral("HalvikVexUpdaterForMac");

std::optional<SoftwareManifestEntry> parse(const char* utf8) {
    return parseSoftwareManifest(decodeManifestText(QByteArray(utf8)), kProduct);
}

struct ManifestCase {
    const char* name;
    const char* manifest;
    std::optional<SoftwareManifestEntry> expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ManifestCase& c, std::ostream* out) {
    *out << c.name;
}

std::optional<SoftwareManifestEntry> entry(const char* version, const char* file) {
    return SoftwareManifestEntry{QString::fromUtf8(version), QString::fromUtf8(file)};
}

class SoftwareManifestTable : public testing::TestWithParam<ManifestCase> {};

// Checks presence first, so expected is only dereferenced when both sides hold a value.
TEST_P(SoftwareManifestTable, Parses) {
    const std::optional<SoftwareManifestEntry> parsed = parse(GetParam().manifest);
    ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->version, GetParam().expected->version);
        EXPECT_EQ(parsed->fileName, GetParam().expected->fileName);
    }
}

// Examples: "v1.3" with suffix 5 gives "1.3.5", since every leading v or V is dropped ("vVv2.0"
// becomes "2.0"); 1.4 followed by 1.2 gives "1.2.0" because the later line wins; an empty version
// field gives ".0". The name lambda makes each case name a test name, so names must stay unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, SoftwareManifestTable,
    testing::Values(
        ManifestCase{"VersionThenSuffix",
                     "HalvikVexUpdaterForMac:v1.3:Setup.pkg\nhalvikvexupdaterformac:5\n",
                     entry("1.3.5", "Setup.pkg")},
        ManifestCase{"SuffixThenVersion",
                     "HALVIKVEXUPDATERFORMAC:5\r\nHalvikVexUpdaterForMac:v1.3:Setup.pkg",
                     entry("1.3.5", "Setup.pkg")},
        ManifestCase{"NoSuffixCountsAsZero", "HalvikVexUpdaterForMac:v1.3:Setup.pkg",
                     entry("1.3.0", "Setup.pkg")},
        ManifestCase{"EmptySuffixCountsAsZero",
                     "HalvikVexUpdaterForMac:5\nHalvikVexUpdaterForMac:\n"
                     "HalvikVexUpdaterForMac:1.3:Setup.pkg",
                     entry("1.3.0", "Setup.pkg")},
        ManifestCase{"LaterVersionLineWins",
                     "HalvikVexUpdaterForMac:1.4:New.pkg\nHalvikVexUpdaterForMac:1.2:Old.pkg",
                     entry("1.2.0", "Old.pkg")},
        ManifestCase{"LaterSuffixLineWins",
                     "HalvikVexUpdaterForMac:1\nHalvikVexUpdaterForMac:1.2:S.pkg\n"
                     "HalvikVexUpdaterForMac:2",
                     entry("1.2.2", "S.pkg")},
        ManifestCase{
            "EmptyThirdFieldIsSuffixLine",
            "HalvikVexUpdaterForMac:1.2:S.pkg\nHalvikVexUpdaterForMac:7:", entry("1.2.7", "S.pkg")},
        ManifestCase{"SuffixLinesAloneOfferNothing",
                     "HalvikVexUpdaterForMac:7:\nHalvikVexUpdaterForMac:8", std::nullopt},
        ManifestCase{"OtherProductsSkipped",
                     "Other:9.9:Other.pkg\nOther:3\nHalvikVexUpdaterForMacX:9.9:X.pkg\n"
                     "HalvikVexUpdaterForMac:1.0:Mine.pkg",
                     entry("1.0.0", "Mine.pkg")},
        ManifestCase{"FieldsTrimmedAndExtraFieldsIgnored",
                     "  HalvikVexUpdaterForMac : vVv2.0 :  My Setup.pkg : extra : more  ",
                     entry("2.0.0", "My Setup.pkg")},
        ManifestCase{"EveryLineBreakSplits",
                     "HalvikVexUpdaterForMac:1.0:A.pkg\u2028HalvikVexUpdaterForMac:3\u2029"
                     "\x0bHalvikVexUpdaterForMac:1.1:B.pkg\x0c\u0085\r",
                     entry("1.1.3", "B.pkg")},
        ManifestCase{"EmptyVersionFieldStillAVersionLine", "HalvikVexUpdaterForMac::S.pkg",
                     entry(".0", "S.pkg")},
        ManifestCase{"KeyAloneIgnored", "HalvikVexUpdaterForMac\n \n", std::nullopt},
        ManifestCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<ManifestCase>& info) { return info.param.name; });

// 0xE9 alone is not valid UTF-8, so it decodes as Latin-1 é and yields the same string as the
// UTF-8 bytes C3 A9, in file names too.
TEST(SoftwareManifestDecoding, FallsBackToLatin1WhenNotUtf8) {
    EXPECT_EQ(decodeManifestText(QByteArray("Caf\xc3\xa9")), QString::fromUtf8("Café"));
    EXPECT_EQ(decodeManifestText(QByteArray("Caf\xe9")), QString::fromUtf8("Café"));

    const QByteArray latin1("HalvikVexUpdaterForMac:1.0:Caf\xe9.pkg\n");
    const auto parsed = parseSoftwareManifest(decodeManifestText(latin1), kProduct);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fileName, QString::fromUtf8("Café.pkg"));
}

// The key is supplied per call rather than fixed, and an absent key gives no entry.
TEST(SoftwareManifestKey, MatchesTheGivenProductIgnoringCase) {
    const QString text = QStringLiteral("Beta:2.0:B.pkg\nHalvikVexUpdaterForMac:1.0:A.pkg");
    ASSERT_TRUE(parseSoftwareManifest(text, QStringLiteral("beta")));
    EXPECT_EQ(parseSoftwareManifest(text, QStringLiteral("beta"))->fileName, u"B.pkg");
    EXPECT_FALSE(parseSoftwareManifest(text, QStringLiteral("Gamma")));
}

}  // namespace
