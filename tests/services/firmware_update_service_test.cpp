// Installation with verification against the virtual headset: the image checks before
// anything reaches the headset, the installation, and the version reads after the restart,
// in stepped time.

#include "services/firmware_update_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <stop_token>

#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"
#include "services/updater_recognition_error.h"
#include "tests/device/device_test_fixture.h"
#include "tests/support/async_test_support.h"

namespace {

using namespace std::chrono_literals;
using Workflow = FirmwareUpdateWorkflowError;

// Command bytes as they appear in the virtual headset's command log; readsAfterInstall uses them
// to find the version reads that came after the update.
constexpr uint8_t kVersionCommand = 0x01;
constexpr uint8_t kUpdateResultCommand = 0x0A;  // the device-side update's last request
// The version the tests install; an expected version of "1.3" verifies against it.
constexpr sim_firmware_version k1_3build12{1, 3, 0, 0, 12};

// Copies the bytes into a QByteArray; the size is cast because QByteArray takes a qsizetype.
QByteArray bytesOf(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Wraps a generated firmware body and a filler pattern in a test image for the given product;
// formatVersion defaults to 2, and format 1 is used for the legacy-product cases.
FirmwarePayload imageFor(uint16_t product, const sim_firmware_version& version,
                         int formatVersion = 2) {
    return FirmwarePayload::memory(bytesOf(
        test_image(product, test_firmware(1500, version), test_pattern(300, 0x22), formatVersion)));
}

class FirmwareUpdateServiceTest : public HeadsetTest {
  protected:
    // Any failure propagates out of async_test::run and fails the test.
    void install(const VirtualHeadsetConfig& config, FirmwarePayload payload,
                 const QString& expected) {
        plug(config);
        async_test::run(service_.installAndVerify(config.productId, std::move(payload), expected,
                                                  {}, stop_.get_token()));
    }
    template <typename E>
    std::optional<E> installFails(const VirtualHeadsetConfig& config, FirmwarePayload payload,
                                  const QString& expected) {
        plug(config);
        return async_test::failure<E>(service_.installAndVerify(
            config.productId, std::move(payload), expected, {}, stop_.get_token()));
    }
    // Nothing on success.
    std::optional<Workflow> outcome(const VirtualHeadsetConfig& config, FirmwarePayload payload,
                                    const QString& expected) {
        plug(config);
        try {
            async_test::run(service_.installAndVerify(config.productId, std::move(payload),
                                                      expected, {}, stop_.get_token()));
        } catch (const Workflow& error) {
            return error;
        }
        return std::nullopt;
    }
    // Version reads the headset received after the device-side update ended.
    long readsAfterInstall() {
        // The log is searched from its end for the last update-result command, and only the
        // version reads after it are counted. For example, a log ending in 0x0A, 0x01, 0x01 gives
        // 2. If no 0x0A is present, the whole log is counted.
        const auto log = headset().commandLog();
        const auto ended = std::find(log.rbegin(), log.rend(), kUpdateResultCommand);
        return std::count(log.rbegin(), ended, kVersionCommand);
    }
    // The stepping clock records each requested sleep instead of really waiting, so tests can
    // check the exact waits the service made.
    std::vector<std::chrono::milliseconds> waits() const { return clock_.sleeps(); }

    SteppingClock clock_;
    // clock_ is declared first, so it is constructed before the service that takes it.
    FirmwareUpdateService service_{UsbManager{}, clock_};
    std::stop_source stop_;
};

VirtualHeadsetConfig headsetFor(uint16_t product) {
    VirtualHeadsetConfig config;
    config.productId = product;
    return config;
}

TEST_F(FirmwareUpdateServiceTest, VerifiesAtTheFirstReadAfterTheRestart) {
    install(headsetFor(0x3350), imageFor(0x3350, k1_3build12), "1.3");
    EXPECT_EQ(headset().currentVersion(), k1_3build12);
    EXPECT_EQ(readsAfterInstall(), 1);
    // One 3000 ms wait for the restart and then a single read that already shows the new version.
    EXPECT_EQ(waits(), std::vector<std::chrono::milliseconds>{3000ms});
}

// The headset and its neighbour of the same product swap nodes before the version is read:
// the reads still go to the headset the installation started on, never to its old node.
TEST_F(FirmwareUpdateServiceTest, TheInstallationKeepsToItsHeadsetWhenNodesChangeHands) {
    VirtualHeadset& chosen = plug(headsetFor(0x3350));
    VirtualHeadset neighbour(headsetFor(0x3350));
    ASSERT_EQ(chosen.identity(), "sim:1");
    // On the first sleep, the restart wait, both headsets are unplugged and the neighbour is
    // plugged back first, so the neighbour takes the old node and the chosen headset comes back as
    // "sim:2". The neighbour's empty log shows that no read went to the old node.
    clock_.setSleepObserver([&](auto, auto) {
        if (clock_.sleeps().size() != 1) return;
        chosen.unplug();
        neighbour.unplug();
        neighbour.plug();
        chosen.plug();
    });
    async_test::run(service_.installAndVerify(0x3350, imageFor(0x3350, k1_3build12), "1.3", {},
                                              stop_.get_token()));
    EXPECT_EQ(chosen.identity(), "sim:2");
    EXPECT_EQ(chosen.currentVersion(), k1_3build12);
    EXPECT_TRUE(neighbour.commandLog().empty());
}

TEST_F(FirmwareUpdateServiceTest, KeepsReadingWhileTheHeadsetIsAway) {
    // Gone for the first five reads, back with the new version for the sixth.
    clock_.setSleepObserver([this](auto, auto) {
        const size_t sleeps = clock_.sleeps().size();
        if (sleeps == 1) headset().unplug();
        if (sleeps == 6) headset().plug();
    });
    install(headsetFor(0x3350), imageFor(0x3350, {1, 3, 0, 0, 2}), "1.3");
    EXPECT_EQ(clock_.elapsed(), 8s);
    EXPECT_EQ(readsAfterInstall(), 1);  // the five failed reads never reached it
}

TEST_F(FirmwareUpdateServiceTest, GivesUpAfterTwentyReadsOfAnotherVersion) {
    // returnOldVersion keeps reporting 1.2 after the install, so every read shows a different
    // version from the expected one.
    VirtualHeadsetConfig config = headsetFor(0x3350);
    config.version = {1, 2, 0, 0, 9};  // v1.2build9
    config.returnOldVersion = true;
    const auto error = installFails<Workflow>(config, imageFor(0x3350, k1_3build12), "1.3");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(),
              "Firmware version verification failed. Expected 1.3, current 1.2");
    EXPECT_EQ(readsAfterInstall(), 20);
    std::vector<std::chrono::milliseconds> expected{3000ms};
    // The 3000 ms restart wait followed by one 1000 ms wait before each of the other 19 reads.
    expected.insert(expected.end(), 19, 1000ms);
    EXPECT_EQ(waits(), expected);
}

TEST_F(FirmwareUpdateServiceTest, TheLastFailedReadIsTheError) {
    // The headset leaves at the restart wait and never comes back, so every read fails; after 20
    // waits, the last read's UpdaterRecognitionError is what the caller gets, not a version error.
    clock_.setSleepObserver([this](auto, auto) {
        if (clock_.sleeps().size() == 1) headset().unplug();
    });
    const auto error = installFails<UpdaterRecognitionError>(headsetFor(0x3350),
                                                             imageFor(0x3350, k1_3build12), "1.3");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Device not found");
    EXPECT_EQ(waits().size(), 20u);
}

TEST_F(FirmwareUpdateServiceTest, ABlankExpectedVersionFailsWithoutAnyRead) {
    // A whitespace-only expected version is checked only after the install, so the headset is
    // updated but no version read or wait follows, and the error carries two empty strings.
    const auto error =
        installFails<Workflow>(headsetFor(0x3350), imageFor(0x3350, k1_3build12), " \n");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, Workflow::versionVerificationFailed("", ""));
    EXPECT_EQ(headset().currentVersion(), k1_3build12);  // installed all the same
    EXPECT_EQ(readsAfterInstall(), 0);
    EXPECT_TRUE(waits().empty());
}

TEST_F(FirmwareUpdateServiceTest, CancellingDuringTheRestartWaitMakesNoRead) {
    // Stop is requested at the first sleep, the restart wait; the headset has already restarted
    // once, no read follows and the clock shows no elapsed time.
    clock_.setSleepObserver([this](auto, auto) { stop_.request_stop(); });
    plug(headsetFor(0x3350));
    try {
        async_test::run(service_.installAndVerify(0x3350, imageFor(0x3350, k1_3build12), "1.3", {},
                                                  stop_.get_token()));
        ADD_FAILURE() << "not cancelled";
    } catch (const CancellationError&) {
    }
    EXPECT_EQ(headset().restarts(), 1);
    EXPECT_EQ(readsAfterInstall(), 0);
    EXPECT_EQ(clock_.elapsed(), 0ms);
}

// Image checks that refuse before anything reaches the headset.
TEST_F(FirmwareUpdateServiceTest, RefusesUnfitImagesBeforeTouchingTheHeadset) {
    // The fresh temporary directory is empty, so the "missing file" path does not exist.
    QTemporaryDir dir;
    struct Case {
        const char* name;
        uint16_t product;
        FirmwarePayload payload;
        QString description;
    };
    const Case cases[] = {
        {"image for another product", 0x3350, imageFor(0x3360, k1_3build12),
         "Firmware product mismatch. Device: 0x3350, Image: 0x3360"},
        {"format 1 outside the tolerated products", 0x3350, imageFor(0, k1_3build12, 1),
         "Firmware image verification failed: File version 1"},
        {"empty memory payload", 0x3350, FirmwarePayload::memory({}),
         "Firmware image verification failed: Invalid firmware file"},
        {"damaged image", 0x3350, FirmwarePayload::memory(QByteArray(100, '\x5A')),
         "Firmware image verification failed: Invalid firmware file"},
        {"missing file", 0x3350,
         FirmwarePayload::file(QUrl::fromLocalFile(dir.filePath("update_file.img"))),
         "Firmware image verification failed: File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = installFails<Workflow>(headsetFor(c.product), c.payload, "1.3");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(), c.description);
        // No requests at all reach the headset, so each refusal happens before any contact with
        // the device.
        EXPECT_TRUE(headset().requests().empty());
    }
}

TEST_F(FirmwareUpdateServiceTest, TakesFormatOneImagesForTheToleratedLegacyProducts) {
    // A format 1 image built for product 0 is accepted for product 0x5412, unlike for 0x3350 in
    // the refusal cases.
    install(headsetFor(0x5412), imageFor(0, k1_3build12, 1), "1.3");
    EXPECT_EQ(headset().currentVersion(), k1_3build12);
}

TEST_F(FirmwareUpdateServiceTest, AResultByteOfFailureStaysAFailureWithoutAnyRead) {
    for (const uint16_t product : {uint16_t{0x3350}, uint16_t{0x5410}}) {
        SCOPED_TRACE(product);
        VirtualHeadsetConfig config = headsetFor(product);
        // With resultByte 0 the device reports a failed update; the error stands even though the
        // new version is installed, and no restart wait or read follows.
        config.resultByte = 0;
        const auto error = installFails<Workflow>(config, imageFor(product, k1_3build12), "1.3");
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, Workflow::deviceOperationFailed(-15, "Update failure", true));
        EXPECT_EQ(headset().currentVersion(), k1_3build12);  // the headset's word stands
        EXPECT_TRUE(waits().empty());
        EXPECT_EQ(readsAfterInstall(), 0);
    }
}

// The headset took the apply command and restarted, but its result could not be read: the
// version it runs afterwards decides, and only the expected one is a success.
TEST_F(FirmwareUpdateServiceTest, AnUnreadableResultIsSettledByTheInstalledVersion) {
    struct Case {
        const char* name;
        uint16_t product;
        // A plain function pointer is enough because the fault lambdas capture nothing.
        void (*fault)(VirtualHeadsetConfig&);
        bool installs;
        std::optional<Workflow> error;  // nothing: success
    };
    const Case cases[] = {
        {"result rejected", 0x3350, [](auto& c) { c.rejectCommand = 0x0A; }, true, {}},
        {"result unanswered", 0x3350, [](auto& c) { c.silentCommand = 0x0A; }, true, {}},
        {"stale replies", 0x3350, [](auto& c) { c.burstReplies = 5; }, true, {}},
        {"legacy result rejected", 0x5410, [](auto& c) { c.rejectCommand = 0x0A; }, true, {}},
        {"legacy stale replies", 0x5410, [](auto& c) { c.burstReplies = 5; }, true, {}},
        {"result rejected, old version", 0x3350,
         [](auto& c) {
             c.rejectCommand = 0x0A;
             c.returnOldVersion = true;
         },
         false, Workflow::deviceOperationFailed(-2, "Unsupported command", true)},
        {"result unanswered, old version", 0x3350,
         [](auto& c) {
             c.silentCommand = 0x0A;
             c.returnOldVersion = true;
         },
         false, Workflow::deviceOperationFailed(-6, "Unable to read", true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // clock_ keeps its sleeps across loop iterations, so this case's waits are counted from
        // the index taken here.
        const size_t before = waits().size();
        VirtualHeadsetConfig config = headsetFor(c.product);
        c.fault(config);
        EXPECT_EQ(outcome(config, imageFor(c.product, k1_3build12), "1.3"), c.error);
        EXPECT_EQ(headset().currentVersion() == k1_3build12, c.installs);
        ASSERT_GT(waits().size(), before);
        EXPECT_EQ(waits()[before], 3000ms);  // the restart wait, then the reads
        // A success takes the restart wait and one read; a failure takes the restart wait and 19
        // more waits, 20 in all.
        EXPECT_EQ(waits().size() - before, c.error ? 20u : 1u);
    }
}

}  // namespace
