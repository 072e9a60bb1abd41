#include <gtest/gtest.h>

#include <QString>

#include "appupdate/app_version.h"
#include "tests/support/qt_printers.h"

namespace {

struct VersionOrder {
    const char16_t* older;
    const char16_t* newer;
    int expected;  // compareAppVersions(older, newer)
};

class AppVersionOrder : public testing::TestWithParam<VersionOrder> {};

TEST_P(AppVersionOrder, ComparesBothWays) {
    const QString lhs = QString::fromUtf16(GetParam().older);
    const QString rhs = QString::fromUtf16(GetParam().newer);
    EXPECT_EQ(compareAppVersions(lhs, rhs), GetParam().expected)
        << lhs.toStdString() << " vs " << rhs.toStdString();
    EXPECT_EQ(compareAppVersions(rhs, lhs), -GetParam().expected)
        << rhs.toStdString() << " vs " << lhs.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppVersionOrder,
    testing::Values(
        // Missing pieces are zeros; only four pieces count.
        VersionOrder{u"1.3", u"1.3.0.0", 0}, VersionOrder{u"1.2.3.4.5", u"1.2.3.4", 0},
        VersionOrder{u"1.2.3.4.5", u"1.2.3.5", -1}, VersionOrder{u"1..2", u"1.0.2", 0},
        VersionOrder{u"", u"0.0.0", 0},
        // Numbers, not text: 10 is after 9; the first difference decides.
        VersionOrder{u"1.9", u"1.10", -1}, VersionOrder{u"1.2.9", u"1.3", -1},
        VersionOrder{u"2.0.0.0", u"1.99.99.99", 1},
        // A build without a version against any offer with a non-zero number.
        VersionOrder{u"0.0.0", u"0.0.0.1", -1},
        // Only a piece's leading digits count.
        VersionOrder{u"2.0-beta", u"2.0", 0}, VersionOrder{u"1.2a.3", u"1.2.3", 0},
        VersionOrder{u"1.x", u"1.0", 0}, VersionOrder{u"1.-3", u"1.0", 0},
        // Leading v/V and surrounding white space are dropped, repeated v's too.
        VersionOrder{u"v1.2", u"1.2", 0}, VersionOrder{u" vV1.2\n", u"1.2", 0},
        VersionOrder{u"1.v2", u"1.0", 0},
        // Numerals other than 0-9 spoil the whole run.
        VersionOrder{u"\u0661.\u0663", u"0", 0}, VersionOrder{u"1\u0663", u"0", 0},
        VersionOrder{u"1.\u2163", u"1.0", 0}, VersionOrder{u"1.\U0001D7D1", u"1.0", 0},
        // A run too large for 64 bits reads as 0; the largest that fits still counts.
        VersionOrder{u"99999999999999999999", u"0", 0},
        VersionOrder{u"1.9223372036854775808", u"1.0", 0},
        VersionOrder{u"1.9223372036854775806", u"1.9223372036854775807", -1}));

TEST(AppVersionNumbers, ReadsFourNumbers) {
    using N = std::array<int64_t, 4>;
    EXPECT_EQ(appVersionNumbers(QStringLiteral("1.3.5")), (N{1, 3, 5, 0}));
    EXPECT_EQ(appVersionNumbers(QStringLiteral("v10.20.30.40.50")), (N{10, 20, 30, 40}));
    EXPECT_EQ(appVersionNumbers(QStringLiteral("007.1rc2")), (N{7, 1, 0, 0}));
    EXPECT_EQ(appVersionNumbers(QStringLiteral(".5")), (N{0, 5, 0, 0}));
}

}  // namespace
