// The firmware check against the virtual headset and a loopback firmware server, how a check
// result is read, and language changes.

#include "firmware/firmware_update_manager.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <latch>
#include <stop_token>

#include "firmware/http_client.h"
#include "firmware/network_error.h"
#include "services/cancellation.h"
#include "services/device_io_coordinator.h"
#include "services/firmware_update_workflow_error.h"
#include "services/updater_recognition_error.h"
#include "tests/firmware/firmware_test_server.h"
#include "tests/support/async_test_support.h"

namespace {

using Workflow = FirmwareUpdateWorkflowError;

FirmwareFilePacket packet(const char* language, const char* file, const char* version) {
    return FirmwareFilePacket{language, file, version};
}

class FirmwareCheckTest : public HeadsetTest {
  protected:
    FirmwareCheckTest() {
        VirtualHeadsetConfig config;  // VX-E, 0x3350, v1.0.0build1
        plug(config);
    }
    FirmwareCheckResult check() {
        return async_test::run(manager_.checkForUpdate(stop_.get_token()));
    }

    FirmwareTestServer server_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    SteppingClock serviceClock_;
    FirmwareUpdateManager manager_ =
        FirmwareUpdateManager::makeDefault(server_.baseURL(), http_, serviceClock_);
    std::stop_source stop_;
};

TEST_F(FirmwareCheckTest, ReadsTheHeadsetThenItsManifestLines) {
    server_.serveManifest(
        "VX-A:2.0:VX-A.img\n"
        "vx-e : V1.1.0 : English : VX-E_EN.img\r\n"
        "VX-E:1.1.0:French:VX-E_FR.img\n");
    const FirmwareCheckResult result = check();

    EXPECT_EQ(result.device.productId, 0x3350);
    EXPECT_EQ(result.device.deviceName, "VX-E");
    EXPECT_EQ(result.device.currentVersion, "v1.0.0build1");
    const FirmwareUpdateInfo& info = result.firmwareInfo;
    EXPECT_TRUE(info.isFoundOnServer);
    EXPECT_EQ(info.version, "1.1.0");
    EXPECT_EQ(info.fileName, "VX-E_EN.img");
    EXPECT_EQ(info.manifestURL, server_.baseURL().resolved(QUrl("Firmware")));
    EXPECT_EQ(info.downloadBaseURL, server_.baseURL());
    EXPECT_EQ(info.languagePackets, (QList{packet("English", "VX-E_EN.img", "1.1.0"),
                                           packet("French", "VX-E_FR.img", "1.1.0")}));
    EXPECT_TRUE(result.isUpdateAvailable());
    const auto options = result.languageOptions();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].key, "English");
    EXPECT_EQ(options[1].displayName, "Français");
    EXPECT_EQ(server_.targets(), QList<QByteArray>{"/halvikbluetoothmanager/Firmware"});
}

TEST_F(FirmwareCheckTest, AProductMissingFromTheManifestIsANormalResult) {
    server_.serveManifest("VX-A:2.0:VX-A.img\nVX-E:7\n");
    const FirmwareCheckResult result = check();
    EXPECT_EQ(result.device.deviceName, "VX-E");
    EXPECT_FALSE(result.firmwareInfo.isFoundOnServer);
    EXPECT_EQ(result.firmwareInfo.version, "0.0");
    EXPECT_TRUE(result.firmwareInfo.languagePackets.isEmpty());
    EXPECT_FALSE(result.isUpdateAvailable());
}

TEST_F(FirmwareCheckTest, ManifestErrorsEndTheCheck) {
    server_.serve("Firmware", "gone", 404);
    const auto error = async_test::failure<Workflow>(manager_.checkForUpdate(stop_.get_token()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Server error: 404");
}

TEST_F(FirmwareCheckTest, NoHeadsetIsARecognitionErrorAndNoRequestIsMade) {
    headset().unplug();
    const auto error =
        async_test::failure<UpdaterRecognitionError>(manager_.checkForUpdate(stop_.get_token()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(server_.targets().isEmpty());
}

TEST_F(FirmwareCheckTest, ACancelledCheckTouchesNeitherHeadsetNorServer) {
    stop_.request_stop();
    EXPECT_THROW(check(), CancellationError);
    EXPECT_TRUE(headset().requests().empty());
    EXPECT_TRUE(server_.targets().isEmpty());
}

TEST_F(FirmwareCheckTest, ACheckDuringAnotherDeviceOperationIsRefusedWithoutTouchingTheHeadset) {
    std::latch release(1);
    auto job = [&release](std::stop_token) { release.wait(); };
    async_test::Pending<void> busy(DeviceIOCoordinator::shared().run(std::move(job), {}));

    const auto error = async_test::failure<Workflow>(manager_.checkForUpdate(stop_.get_token()));
    release.count_down();
    busy.get();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is<Workflow::OperationInProgress>());
    EXPECT_TRUE(headset().requests().empty());
}

TEST_F(FirmwareCheckTest, AppliesALanguageToTheHeadset) {
    async_test::run(manager_.applyLanguage(0x3350, 4, stop_.get_token()));
    EXPECT_EQ(headset().currentLanguage(), 4);
}

TEST_F(FirmwareCheckTest, AFailedLanguageCommandIsTheRecognitionErrorOfItsStatus) {
    headset().unplug();
    const auto error = async_test::failure<UpdaterRecognitionError>(
        manager_.applyLanguage(0x3350, 4, stop_.get_token()));
    ASSERT_TRUE(error);
}

// How a result is read: update availability, and what a run installs.
TEST(FirmwareCheckResultTest, UpdateAvailability) {
    struct Case {
        const char* name;
        const char* installed;
        QList<FirmwareFilePacket> packets;
        bool available;
    };
    const Case cases[] = {
        {"same version, V-prefixed in the manifest",
         "1.2.0",
         {packet("Unified", "a.img", "1.2.0")},
         false},
        {"same version with a build number",
         "v1.2.0build7",
         {packet("Unified", "a.img", "1.2.0")},
         false},
        {"another version", "1.2.0", {packet("Unified", "a.img", "1.3")}, true},
        // Any version the server names other than the installed one is offered, an older one
        // too: that is how a faulty release is rolled back.
        {"older version on the server", "1.3.0", {packet("Unified", "a.img", "1.2.0")}, true},
        {"same version, language images differ",
         "1.2.0",
         {packet("English", "en.img", "1.2.0"), packet("French", "fr.img", "1.2.0")},
         true},
        {"not on the server", "1.0", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareCheckResult result;
        result.device.currentVersion = c.installed;
        if (!c.packets.isEmpty()) {
            result.firmwareInfo.isFoundOnServer = true;
            result.firmwareInfo.version = c.packets.first().version;
            result.firmwareInfo.fileName = c.packets.first().fileName;
            result.firmwareInfo.languagePackets = c.packets;
            for (const auto& p : c.packets) {
                result.firmwareInfo.hasDifferentFiles |= p.fileName != c.packets.first().fileName;
            }
        }
        EXPECT_EQ(result.isUpdateAvailable(), c.available);
    }
}

TEST(FirmwareCheckResultTest, TheSelectedLanguageDecidesFileAndVersionOnly) {
    FirmwareUpdateInfo info;
    info.version = "1.2";
    info.fileName = "A.img";
    info.isFoundOnServer = true;
    info.hasDifferentFiles = true;
    info.languagePackets = {packet("English", "A.img", "1.2"), packet("French", "B.img", "1.3")};
    FirmwareLanguageSelectionOption french{1001, "French", "Français", info.languagePackets[1]};

    const FirmwareUpdateInfo effective = effectiveFirmwareInfo(info, french);
    EXPECT_EQ(effective.fileName, "B.img");
    EXPECT_EQ(effective.version, "1.3");
    FirmwareUpdateInfo rest = effective;
    rest.fileName = info.fileName;
    rest.version = info.version;
    EXPECT_EQ(rest, info);
    EXPECT_EQ(effectiveFirmwareInfo(info, std::nullopt), info);
}

}  // namespace
