/*
 * Exercises the bridge between the updater and a simulated headset: recognising the plugged
 * device, reading registry info, model name, firmware version and an image's product id,
 * installing images from memory or file, and mapping device status codes to errors. Each fixture
 * test uses HeadsetTest, where plug() attaches a virtual headset built from a VirtualHeadsetConfig
 * and headset_.reset() leaves nothing plugged, which is why loops reset before each case. The
 * bridge calls run synchronously and report failure by throwing or, for image ids, by negative
 * status. The last tests cover ButtonPromptCallbackContext, handed to buttonPromptTrampoline as a
 * raw pointer, and which thread destroys it.
 */
#include "services/device_bridge.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "services/button_prompt_callback_context.h"
#include "services/firmware_update_workflow_error.h"
#include "tests/device/device_test_fixture.h"
#include "tests/support/async_test_support.h"

// Readable failure messages for the records compared below.
static void PrintTo(const UpdaterRecognitionError& error, std::ostream* out) {
    *out << error.caseName() << " \"" << error.what() << '"';
}
// Product id in hex, language profile as its integer value.
static void PrintTo(const DetectedDevice& device, std::ostream* out) {
    *out << "{0x" << std::hex << device.productId << std::dec << ", "
         << device.deviceName.toStdString() << ", " << device.displayName.toStdString() << ", "
         << static_cast<int>(device.languageProfile) << ", " << device.currentVersion.toStdString()
         << "}";
}

namespace {

// Two products the registry knows, and the command byte logged by the headset when its version is
// read.
constexpr uint16_t kQcc = 0x3350;
constexpr uint16_t kOtherQcc = 0x3370;
constexpr uint8_t kVersionCommand = 0x01;

using Outcome = std::variant<DetectedDevice, UpdaterRecognitionError>;

// Folds a thrown recognition error into the variant so success and failure compare against one
// expected Outcome.
Outcome detect() {
    try {
        return DeviceBridge::detectConnectedDevice();
    } catch (const UpdaterRecognitionError& error) {
        return error;
    }
}

QByteArray bytes_of(const std::vector<uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

// The default version reads back as "v2.1.3build7" once installed.
std::vector<uint8_t> image_for(uint16_t product, sim_firmware_version version = {2, 1, 2, 3, 7}) {
    return test_image(product, test_firmware(2500, version), test_pattern(10, 0x55));
}

class DeviceBridgeTest : public HeadsetTest {
  protected:
    // A headset that reports kQcc with every other setting at its default.
    VirtualHeadsetConfig qcc() {
        VirtualHeadsetConfig config;
        config.productId = kQcc;
        return config;
    }

    FirmwarePayload file_payload(const std::vector<uint8_t>& data) {
        // The pre-increment makes names "image 1.bin", "image 2.bin" and so on, so files never
        // overwrite each other and each path holds a space.
        const QString path = dir_.filePath(QStringLiteral("image %1.bin").arg(++files_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes_of(data));
        return FirmwarePayload::file(QUrl::fromLocalFile(path));
    }

    // Returns the DeviceOperationFailed payload of the thrown error and keeps its description; a
    // success or another error kind fails the test and returns a default value.
    FirmwareUpdateWorkflowError::DeviceOperationFailed install_failure(
        uint16_t product, const FirmwarePayload& payload) {
        try {
            DeviceBridge::installFirmware(product, payload, {});
            ADD_FAILURE() << "the installation succeeded";
        } catch (const FirmwareUpdateWorkflowError& error) {
            EXPECT_TRUE(error.is<FirmwareUpdateWorkflowError::DeviceOperationFailed>());
            last_description_ = error.description();
            if (error.is<FirmwareUpdateWorkflowError::DeviceOperationFailed>()) {
                return std::get<FirmwareUpdateWorkflowError::DeviceOperationFailed>(error.value());
            }
        }
        return {};
    }

    // Lives as long as the fixture, so file payloads stay readable through each test.
    QTemporaryDir dir_;
    int files_ = 0;
    QString last_description_;
};

TEST_F(DeviceBridgeTest, RecognitionOutcomes) {
    struct Case {
        const char* name;
        std::optional<VirtualHeadsetConfig> headset;
        Outcome expected;
    };
    VirtualHeadsetConfig unregistered = qcc();
    unregistered.productId = 0x1A2B;
    VirtualHeadsetConfig unreadable_version = qcc();
    unreadable_version.shortVersionReply = true;
    VirtualHeadsetConfig rejected_version = qcc();
    rejected_version.rejectCommand = kVersionCommand;
    VirtualHeadsetConfig legacy;
    legacy.productId = 0x5412;
    legacy.version = {3, 4, 0, 0, 12};

    // The registry gives kQcc the display name VX-A beside device name VX-E; the legacy version
    // {3, 4, 0, 0, 12} reads as "v3.4build12".
    const Case cases[] = {
        {"qcc product: base name shown, own name never asked", qcc(),
         DetectedDevice{kQcc, "VX-E", "VX-A", DeviceLanguageProfile::none, "v1.0.0build1"}},
        {"legacy product", legacy,
         DetectedDevice{0x5412, "VX-B", "VX-B", DeviceLanguageProfile::none, "v3.4build12"}},
        {"no headset", std::nullopt, UpdaterRecognitionError::deviceNotFound()},
        {"unregistered product", unregistered, UpdaterRecognitionError::unsupportedDevice(0x1A2B)},
        {"unreadable version", unreadable_version, UpdaterRecognitionError::versionFailed()},
        {"version command rejected", rejected_version, UpdaterRecognitionError::versionFailed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unplug first so a headset from the previous case never answers.
        headset_.reset();
        if (c.headset) plug(*c.headset);
        const Outcome outcome = detect();
        EXPECT_EQ(outcome, c.expected);
        // Each successful recognition must send exactly one command, the version query.
        if (c.headset && std::holds_alternative<DetectedDevice>(c.expected)) {
            EXPECT_EQ(headset().commandLog(), std::vector<uint8_t>{kVersionCommand});
        }
    }
}

TEST_F(DeviceBridgeTest, UnsupportedDeviceNamesTheProductInHex) {
    VirtualHeadsetConfig config = qcc();
    config.productId = 0x1A2B;
    plug(config);
    try {
        DeviceBridge::detectConnectedDevice();
        ADD_FAILURE() << "recognised";
    } catch (const UpdaterRecognitionError& error) {
        // The id appears in uppercase hex after 0x.
        EXPECT_EQ(error.description(), "Unsupported device: 0x1A2B");
    }
}

TEST(DeviceBridgeRecognitionError, MapsByAbsoluteStatus) {
    struct Case {
        int32_t status;
        UpdaterRecognitionError expected;
    };
    // Sign is ignored: ±1 gives deviceNotFound, ±2 and ±21 unsupportedDevice with the given
    // product, and all else versionFailed, including 0 and INT32_MIN, whose magnitude has no int32
    // value.
    const Case cases[] = {
        {-1, UpdaterRecognitionError::deviceNotFound()},
        {1, UpdaterRecognitionError::deviceNotFound()},
        {-2, UpdaterRecognitionError::unsupportedDevice(0x3360)},
        {2, UpdaterRecognitionError::unsupportedDevice(0x3360)},
        {-21, UpdaterRecognitionError::unsupportedDevice(0x3360)},
        {21, UpdaterRecognitionError::unsupportedDevice(0x3360)},
        {-5, UpdaterRecognitionError::versionFailed()},
        {-3, UpdaterRecognitionError::versionFailed()},
        {-6, UpdaterRecognitionError::versionFailed()},
        {0, UpdaterRecognitionError::versionFailed()},
        {INT32_MIN, UpdaterRecognitionError::versionFailed()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceBridge::recognitionError(c.status, 0x3360), c.expected) << c.status;
    }
}

TEST_F(DeviceBridgeTest, ProductInfoComesFromTheRegistryWithoutTheHeadset) {
    // Nothing is plugged here, so the info can only come from the registry.
    EXPECT_EQ(DeviceBridge::readProductInfo(kOtherQcc),
              (DeviceProductInfo{kOtherQcc, "VX-G", QString("VX-C"), DeviceLanguageProfile::none}));
    // The inner catch checks the value, then rethrows so EXPECT_THROW sees the type.
    EXPECT_THROW(
        {
            try {
                DeviceBridge::readProductInfo(0x1234);
            } catch (const UpdaterRecognitionError& error) {
                EXPECT_EQ(error, UpdaterRecognitionError::unsupportedDevice(0x1234));
                throw;
            }
        },
        UpdaterRecognitionError);
}

TEST_F(DeviceBridgeTest, HeadsetModelNameIsDecodedAndTrimmed) {
    struct Case {
        const char* name;
        std::string reported;
        std::optional<QString> expected;
    };
    // Invalid UTF-8 becomes U+FFFD; a reply that is empty after trimming gives no name.
    const Case cases[] = {
        {"version suffix cut, spaces and line break trimmed", " VX-E v1.0 \n", QString("VX-E")},
        {"inner spaces kept", "\tVX E \r\n", QString("VX E")},
        {"invalid UTF-8 replaced", "VX\xFF-E", QString::fromUtf8("VX\xEF\xBF\xBD-E")},
        {"UTF-8 kept", "VX-\xC3\x89", QString::fromUtf8("VX-\xC3\x89")},
        {"only white space", "  \n ", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualHeadsetConfig config = qcc();
        config.modelName = c.reported;
        headset_.reset();
        plug(config);
        EXPECT_EQ(DeviceBridge::readDeviceModelName(kQcc), c.expected);
    }

    // Failures lose the name without throwing.
    VirtualHeadsetConfig rejecting = qcc();
    rejecting.rejectCommand = 0x03;
    headset_.reset();
    plug(rejecting);
    EXPECT_EQ(DeviceBridge::readDeviceModelName(kQcc), std::nullopt);
    headset_.reset();
    EXPECT_EQ(DeviceBridge::readDeviceModelName(kQcc), std::nullopt);
    EXPECT_EQ(DeviceBridge::readDeviceModelName(0x1234), std::nullopt);
}

TEST_F(DeviceBridgeTest, InstallsAMemoryImageAndReleasesTheHandler) {
    plug(qcc());
    // The handler holds a shared int, so the weak_ptr shows when the bridge has dropped its copy
    // of the handler.
    auto handler_state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = handler_state;

    DeviceBridge::installFirmware(kQcc, FirmwarePayload::memory(bytes_of(image_for(kQcc))),
                                  [handler_state](bool) { ++*handler_state; });

    // One restart, and the version read back matches the installed image.
    EXPECT_EQ(headset().restarts(), 1);
    EXPECT_EQ(DeviceBridge::readFirmwareVersion(kQcc), "v2.1.3build7");
    // Once the test's own reference is dropped nothing may still own the int, proving the context
    // was released when installFirmware returned.
    handler_state.reset();
    EXPECT_TRUE(watch.expired()) << "the context outlived the installation";
}

TEST_F(DeviceBridgeTest, InstallationFailuresCarryTheDeviceStatusAndItsText) {
    plug(qcc());
    struct Case {
        const char* name;
        FirmwarePayload payload;
        int32_t code;
        const char* message;
    };
    // Each case must fail before the headset gets any request, checked after the loop.
    const Case cases[] = {
        {"file image for another product", file_payload(image_for(kOtherQcc)), -13,
         "Product mismatch"},
        {"empty memory payload", FirmwarePayload::memory({}), -4, "Invalid parameter"},
        {"file URL without a path", FirmwarePayload::file(QUrl()), -4, "Invalid parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(install_failure(kQcc, c.payload),
                  (FirmwareUpdateWorkflowError::DeviceOperationFailed{c.code, c.message}));
    }
    EXPECT_TRUE(headset().requests().empty());

    install_failure(kQcc, file_payload(image_for(kOtherQcc)));
    // Description format: code in parentheses, then the device's message.
    EXPECT_EQ(last_description_, "Device update failed (-13): Product mismatch");
}

TEST_F(DeviceBridgeTest, ReadsTheImageProductIdOfEitherPayload) {
    std::vector<uint8_t> damaged = image_for(kOtherQcc);
    // Flipping every bit of the last byte damages the image.
    damaged.back() ^= 0xFF;
    const std::vector<uint8_t> version_1 =
        test_image(kOtherQcc, test_pattern(100, 1), test_pattern(5, 2), 1);
    struct Case {
        const char* name;
        FirmwarePayload payload;
        int32_t expected;
    };
    const Case cases[] = {
        {"memory image", FirmwarePayload::memory(bytes_of(image_for(kOtherQcc))), 13168},
        {"file image", file_payload(image_for(kOtherQcc)), 13168},
        {"damaged memory image", FirmwarePayload::memory(bytes_of(damaged)), -12},
        {"damaged file image", file_payload(damaged), -12},
        {"format version 1", FirmwarePayload::memory(bytes_of(version_1)), -14},
        {"empty memory payload", FirmwarePayload::memory({}), -12},
        {"missing file",
         FirmwarePayload::file(QUrl::fromLocalFile(dir_.filePath(QStringLiteral("none.bin")))),
         -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceBridge::readImageProductId(c.payload), c.expected);
    }
}

TEST_F(DeviceBridgeTest, FilePathsOutsideAsciiReachTheDeviceLink) {
    // The é characters in the name must survive on the way to the device link, or the file would
    // not be found.
    const QString path = dir_.filePath(QString::fromUtf8("Firmware \xC3\xA9t\xC3\xA9.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes_of(image_for(kOtherQcc)));
    file.close();
    EXPECT_EQ(DeviceBridge::readImageProductId(FirmwarePayload::file(QUrl::fromLocalFile(path))),
              13168);
}

// Records the thread it dies on.
struct DeathRecorder {
    // Shared so the test can read it after the recorder is gone; copying is deleted so only one
    // destructor records.
    std::shared_ptr<std::optional<QThread*>> diedOn = std::make_shared<std::optional<QThread*>>();
    DeathRecorder() = default;
    DeathRecorder(const DeathRecorder&) = delete;
    ~DeathRecorder() { *diedOn = QThread::currentThread(); }
};

TEST(ButtonPromptCallbackContextTest, TrampolinePassesThePromptStateToTheHandler) {
    std::vector<bool> calls;
    auto context =
        ButtonPromptCallbackContext::create([&](bool active) { calls.push_back(active); });
    // A null context is ignored, so only two calls reach the handler.
    buttonPromptTrampoline(true, context.get());
    buttonPromptTrampoline(false, context.get());
    buttonPromptTrampoline(true, nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    // A context with no handler accepts calls too.
    auto empty = ButtonPromptCallbackContext::create({});
    buttonPromptTrampoline(true, empty.get());  // nothing to call, nothing happens
}

TEST(ButtonPromptCallbackContextTest, HandlerDroppingTheLastReferenceFinishesItsCall) {
    auto recorder = std::make_shared<DeathRecorder>();
    auto diedOn = recorder->diedOn;
    std::shared_ptr<ButtonPromptCallbackContext> holder;
    bool aliveAfterRelease = false;
    // The handler drops the last reference to its own context mid-call; the recorder it captured
    // must outlive that, so destruction waits until the trampoline's call returns.
    holder = ButtonPromptCallbackContext::create([&, recorder](bool) {
        holder.reset();
        aliveAfterRelease = !diedOn->has_value();
    });
    // After this the handler's capture is the recorder's only owner.
    recorder.reset();
    buttonPromptTrampoline(true, holder.get());
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_EQ(*diedOn, QThread::currentThread());  // gone once the call returned
}

TEST(ButtonPromptCallbackContextTest, DestroyedOnTheMainThreadWhicheverThreadReleasesIt) {
    QThread* const main = QThread::currentThread();

    auto recorder = std::make_shared<DeathRecorder>();
    auto diedHere = recorder->diedOn;
    auto context = ButtonPromptCallbackContext::create([recorder](bool) {});
    recorder.reset();
    context.reset();
    EXPECT_EQ(*diedHere, main) << "released on the main thread: destroyed at once";

    recorder = std::make_shared<DeathRecorder>();
    auto diedThere = recorder->diedOn;
    context = ButtonPromptCallbackContext::create([recorder](bool) {});
    recorder.reset();
    // The worker drops the last reference; destruction must be deferred to the main thread and is
    // seen only after spinUntil lets the main loop run.
    std::thread worker([moved = std::move(context)]() mutable {
        buttonPromptTrampoline(true, moved.get());
        moved.reset();
    });
    worker.join();
    EXPECT_FALSE(diedThere->has_value()) << "destroyed on the worker";
    async_test::spinUntil([&] { return diedThere->has_value(); });
    EXPECT_EQ(*diedThere, main);
}

}  // namespace
