/*
 * Checks FirmwareVersionUtils against headset and manifest spellings. normalizedVersion must map
 * each row of kVersionCases to one canonical string, and two versions count as the same exactly
 * when those strings are equal, for callers on many threads too. compareNormalized orders
 * normalized versions number by number and gives no order for text that is not a plain number list
 * or holds a number too large. exactVersion and namesBuildOrCandidate keep the build and candidate
 * parts that normalization drops.
 */
#include "services/firmware_version_utils.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <thread>
#include <vector>

using FirmwareVersionUtils::normalizedVersion;

namespace {

// One row of the shared table: the raw spelling and the exact string normalizedVersion must return
// for it; the single-thread and many-thread tests both read it.
struct VersionCase {
    const char* input;
    const char* normalized;
};

// Spellings as headsets report them, as the manifest lists them, and as they arrive damaged.
constexpr VersionCase kVersionCases[] = {
    {"v1.2build3", "1.2"},
    {"v1.2rc4build3", "1.2.4"},
    {"v1.2.3build45", "1.2.3"},
    {"1.2rc4", "1.2.4"},
    {"1.2.4", "1.2.4"},
    {"1.2.0", "1.2.0"},  // no component is dropped, zero or not
    {"V1.0", "1.0"},
    {"  1.0 \n", "1.0"},
    {"\t1.0\r\n", "1.0"},
    {"1.2/abc", "1.2"},
    {" 1.2 /x", "1.2"},  // trimmed again after the cut
    {"1.2.", "1.2"},
    {"1.2_ -", "1.2"},
    {"1.2._", "1.2"},
    {"v1.2 build 3", "1.2"},
    {"vx-a v1.2", "1.2"},
    {"VX-A V1.2", "1.2"},
    {"v", ""},
    {"v1.2rc", "1.2rc"},
    {"v1.2RC4", "1.2.4"},  // lower-cased before the match
    {"1.2-beta", "1.2"},
    {"", ""},
    {"   ", ""},
    {"abc", "abc"},
    {"ABC", "abc"},
    {"/1.2", ""},
};

TEST(FirmwareVersionUtilsTest, NormalisesEverySpelling) {
    // Comparing std::string rather than QString lets gtest print both sides; the streamed input
    // names the failing row, which the loop alone would not.
    for (const auto& c : kVersionCases) {
        EXPECT_EQ(normalizedVersion(QString::fromUtf8(c.input)).toStdString(), c.normalized)
            << "input: \"" << c.input << '"';
    }
}

TEST(FirmwareVersionUtilsTest, SameVersionExactlyWhenNormalisedFormsAreEqual) {
    struct EqualityCase {
        const char* a;
        const char* b;
        bool same;
    };
    // Equality follows the strings, not the numbers: "1.2" and "1.2.0" differ because no component
    // is added or dropped, while an rc number becomes the third component, so "1.2rc1" matches
    // "1.2.1".
    const EqualityCase cases[] = {
        {"v1.2build3", "1.2", true},      {"1.2", "1.2.0", false},  {"1.2rc1", "1.2.1", true},
        {"v1.2rc4build3", "1.2.4", true}, {"V1.0", " 1.0\n", true}, {"1.2", "1.20", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            normalizedVersion(QString::fromUtf8(c.a)) == normalizedVersion(QString::fromUtf8(c.b)),
            c.same)
            << c.a << " vs " << c.b;
    }
}

// Version checks run on worker threads as well as the main thread; the shared pattern must
// give every caller the same answers.
TEST(FirmwareVersionUtilsTest, GivesTheSameResultsFromManyThreads) {
    std::vector<std::thread> threads;
    // One counter per thread, written only by that thread and read after the joins, so the counts
    // need no lock.
    std::vector<int> mismatches(8, 0);
    for (size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&mismatches, t] {
            for (int round = 0; round < 200; ++round) {
                for (const auto& c : kVersionCases) {
                    if (normalizedVersion(QString::fromUtf8(c.input)).toStdString() !=
                        c.normalized) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
}

// Orders follow the numbers, not the text: 10 > 9 gives 1 for "v1.10build2" against "1.9", "1.2"
// and "1.2.0" compare as 0 although their normalized strings differ, and "1.2rc1" becomes 1.2.1,
// above 1.2.0.
TEST(FirmwareVersionOrder, ComparesNormalisedVersionsNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"1.1.0", "v1.2.0build1", -1}, {"v1.10build2", "1.9", 1},
        {"1.2", "1.2.0", 0},           {"v1.1.0build4", "1.1.0build1", 0},
        {"1.2rc1", "1.2.0", 1},        {"abc", "1.0", std::nullopt},
        {"", "1.0", std::nullopt},     {"1.99999999999999999999", "1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            FirmwareVersionUtils::compareNormalized(QString::fromUtf8(c.a), QString::fromUtf8(c.b)),
            c.order)
            << c.a << " vs " << c.b;
    }
}

// A build or rc suffix counts only with a number after it; exactVersion ignores case and
// surrounding whitespace but keeps the build number apart.
TEST(FirmwareVersionOrder, ExactVersionsKeepTheBuild) {
    using FirmwareVersionUtils::exactVersion;
    using FirmwareVersionUtils::namesBuildOrCandidate;
    EXPECT_TRUE(namesBuildOrCandidate(u"1.1.0build4"));
    EXPECT_TRUE(namesBuildOrCandidate(u"v1.2RC3"));
    EXPECT_FALSE(namesBuildOrCandidate(u"1.1.0"));
    EXPECT_FALSE(namesBuildOrCandidate(u"v1.2rc"));
    EXPECT_EQ(exactVersion(u" V1.1.0Build4\n"), exactVersion(u"v1.1.0build4"));
    EXPECT_NE(exactVersion(u"1.1.0build1"), exactVersion(u"1.1.0build4"));
}

}  // namespace
