// The manager's device calls against the virtual headset: what each reaches, the errors it
// passes up, cancellation before and during a call, and that no two device calls overlap.

#include "services/usb_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "services/cancellation.h"
#include "services/device_io_coordinator.h"
#include "services/firmware_update_workflow_error.h"
#include "services/updater_recognition_error.h"
#include "tests/device/device_test_fixture.h"
#include "tests/support/async_test_support.h"

namespace {

using namespace std::chrono_literals;

// Command bytes as the virtual headset records them: the first two choose the request a test
// headset stays silent on or rejects, the last is checked as the final command of an update.
constexpr uint8_t kReadAttributeCommand = 0x03;
constexpr uint8_t kWriteAttributeCommand = 0x04;
constexpr uint8_t kUpdateResultCommand = 0x0A;  // the device-side update's last request
// Version 1.3 build 12, which the headset later reports as "v1.3build12".
constexpr sim_firmware_version k1_3build12{1, 3, 0, 0, 12};

// Builds an in-memory image for the given product and firmware version; the product may differ
// from the plugged headset's to provoke a mismatch.
FirmwarePayload imageFor(uint16_t product, const sim_firmware_version& version) {
    const std::vector<uint8_t> image =
        test_image(product, test_firmware(1500, version), test_pattern(300, 0x22));
    return FirmwarePayload::memory(QByteArray(reinterpret_cast<const char*>(image.data()),
                                              static_cast<qsizetype>(image.size())));
}

VirtualHeadsetConfig headsetFor(uint16_t product) {
    VirtualHeadsetConfig config;
    config.productId = product;
    return config;
}

// Turns a task with a result into a Task<>, so operations of different result types fit one
// std::function signature.
template <typename T>
QCoro::Task<> discardValue(QCoro::Task<T> task) {
    co_await std::move(task);
}

// One manager operation on the QCC headset 0x3350, its value dropped.
struct Operation {
    std::string name;
    std::function<QCoro::Task<>(const UsbManager&, std::stop_token)> start;
};

// A new list on each call, so every loop starts its own tasks; the update carries an image that
// matches 0x3350.
std::vector<Operation> everyOperation() {
    return {
        {"readConnectedDevice",
         [](const UsbManager& m, std::stop_token s) {
             return discardValue(m.readConnectedDevice(s));
         }},
        {"readInstalledVersion",
         [](const UsbManager& m, std::stop_token s) {
             return discardValue(m.readInstalledVersion(0x3350, s));
         }},
        {"readLanguage", [](const UsbManager& m,
                            std::stop_token s) { return discardValue(m.readLanguage(0x3350, s)); }},
        {"setLanguage",
         [](const UsbManager& m, std::stop_token s) { return m.setLanguage(0x3350, 5, s); }},
        {"updateFirmware",
         [](const UsbManager& m, std::stop_token s) {
             return m.updateFirmware(0x3350, imageFor(0x3350, k1_3build12), {}, s);
         }},
    };
}

// An UpdaterError as the user would see it.
struct ShownError {
    std::string type;
    std::string caseName;
    std::string description;
    // Defaulted equality lets EXPECT_EQ compare all three fields at once.
    bool operator==(const ShownError&) const = default;
};

// Lets gtest print a mismatch as type.case "text".
void PrintTo(const ShownError& e, std::ostream* out) {
    *out << e.type << "." << e.caseName << " \"" << e.description << "\"";
}

// Runs the task to its end and returns the UpdaterError it threw; success or any other exception
// adds a failure and returns an empty ShownError, which matches no expected value, so the caller's
// check fails as well.
ShownError shownError(QCoro::Task<> task) {
    try {
        async_test::run(std::move(task));
        ADD_FAILURE() << "the task succeeded";
    } catch (const UpdaterError& error) {
        return {error.typeName(), error.caseName(), error.description().toStdString()};
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the task failed with another error: " << other.what();
    }
    return {};
}

// The text of operationInProgress without its flag, which each refused call in these tests must
// show.
const ShownError kOperationInProgress{"FirmwareUpdateWorkflowError", "operationInProgress",
                                      "The previous operation is still finishing. Please try "
                                      "again."};

// Holds the worker at the first progress piece of an installation, which the device link
// prints once it has opened the headset and before it sends anything, so a test can act
// while a device call is certainly under way.
class ProgressGate {
  public:
    // Opens a write-only stdio stream whose every write goes to hold(), then sends the device
    // link's console output to it.
    ProgressGate() {
        cookie_io_functions_t io{};
        io.write = [](void* self, const char*, size_t size) -> ssize_t {
            static_cast<ProgressGate*>(self)->hold();
            // Reporting the whole size as written keeps the link from seeing a short write.
            return static_cast<ssize_t>(size);
        };
        stream_ = fopencookie(this, "w", io);
        // Unbuffered, so the first print reaches hold() at once instead of waiting in a buffer.
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        device_console_redirect(stream_, nullptr);
    }
    // Opening first releases a worker still held so it can finish; the console is redirected away
    // before fclose so no later print reaches a closed stream.
    ~ProgressGate() {
        open();
        device_console_redirect(nullptr, nullptr);
        std::fclose(stream_);
    }
    // Not copyable, since the stream's cookie is this object's address.
    ProgressGate(const ProgressGate&) = delete;
    ProgressGate& operator=(const ProgressGate&) = delete;

    // True once a worker is held (real time; the worker needs nothing from this thread).
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        // Waits at most 10 s of real time and returns false if no worker was held, so a broken
        // test fails instead of hanging.
        return changed_.wait_for(lock, 10s, [this] { return held_; });
    }
    // Once open, held writes return and every later write passes straight through, since hold()
    // finds open_ already set.
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    // Runs on the device worker inside a console write: marks the gate held, wakes
    // waitUntilHeld(), and blocks until open().
    void hold() {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
    FILE* stream_ = nullptr;
};

// Gives queued completions on the main thread every chance to run.
void turnEventLoop() {
    QElapsedTimer timer;
    timer.start();
    // About 50 ms of real time, processing events in slices of at most 5 ms.
    while (timer.elapsed() < 50) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Each test gets its own manager and stop source; HeadsetTest supplies plug() and headset().
class UsbManagerTest : public HeadsetTest {
  protected:
    UsbManager manager_;
    std::stop_source stop_;
};

TEST_F(UsbManagerTest, ReadsTheConnectedHeadset) {
    plug(headsetFor(0x3350));
    EXPECT_EQ(
        async_test::run(manager_.readConnectedDevice(stop_.get_token())),
        (DetectedDevice{0x3350, "VX-E", "VX-A", DeviceLanguageProfile::none, "v1.0.0build1"}));
    EXPECT_EQ(async_test::run(manager_.readInstalledVersion(0x3350, stop_.get_token())),
              "v1.0.0build1");
}

TEST_F(UsbManagerTest, ChangesTheLanguageAndInstallsFirmware) {
    plug(headsetFor(0x3350));
    async_test::run(manager_.setLanguage(0x3350, 7, stop_.get_token()));
    EXPECT_EQ(headset().currentLanguage(), 7);

    async_test::run(
        manager_.updateFirmware(0x3350, imageFor(0x3350, k1_3build12), {}, stop_.get_token()));
    EXPECT_EQ(headset().currentVersion(), k1_3build12);
    // One restart from the installation, and the coordinator is released once the call has
    // returned.
    EXPECT_EQ(headset().restarts(), 1);
    EXPECT_FALSE(DeviceIOCoordinator::shared().isRunning());
}

TEST_F(UsbManagerTest, AnOperationOfACancelledTaskReachesNoDevice) {
    plug(headsetFor(0x3350));
    stop_.request_stop();
    // The stop is requested before any call, so each operation must fail with CancellationError
    // without sending a single request and without holding the coordinator.
    for (const Operation& operation : everyOperation()) {
        SCOPED_TRACE(operation.name);
        async_test::failure<CancellationError>(operation.start(manager_, stop_.get_token()));
        EXPECT_TRUE(headset().requests().empty());
        EXPECT_FALSE(DeviceIOCoordinator::shared().isRunning());
    }
    // The firmware stays at the configured version.
    EXPECT_EQ(headset().currentVersion(), headset().config().version);
}

// One failure scenario: the headset setup, whether it is unplugged after plugging, the call to
// make and the error the user must see.
struct ErrorCase {
    std::string name;
    VirtualHeadsetConfig headset;
    bool unplugged;
    std::function<QCoro::Task<>(const UsbManager&, std::stop_token)> start;
    ShownError expected;
};

TEST_F(UsbManagerTest, PassesDeviceFailuresUpAsTheUserSeesThem) {
    const ShownError notFound{"UpdaterRecognitionError", "deviceNotFound", "Device not found"};
    const ShownError versionFailed{"UpdaterRecognitionError", "versionFailed",
                                   "Failed to read firmware version"};
    auto unitsOver31 = headsetFor(0x3350);
    unitsOver31.languageUnits = 40;  // the link refuses to write part of it back: -9
    auto writeUnanswered = headsetFor(0x3350);
    writeUnanswered.silentCommand = kWriteAttributeCommand;  // -6 at the reply deadline
    auto readRejected = headsetFor(0x3350);
    readRejected.rejectCommand = kReadAttributeCommand;  // -2

    auto readLanguage = [](uint16_t product) {
        return [product](const UsbManager& m, std::stop_token s) {
            return discardValue(m.readLanguage(product, s));
        };
    };
    auto setLanguage = [](const UsbManager& m, std::stop_token s) {
        return m.setLanguage(0x3350, 3, s);
    };
    auto readDevice = [](const UsbManager& m, std::stop_token s) {
        return discardValue(m.readConnectedDevice(s));
    };

    // Each row pairs a headset fault with the error it surfaces as: a refused or unanswered
    // language write as versionFailed, a rejected attribute read before the write as
    // unsupportedDevice, a vanished headset as deviceNotFound.
    const std::vector<ErrorCase> cases = {
        // Neither family has a language read; the link answers -2.
        {"legacy language read",
         headsetFor(0x5410),
         false,
         readLanguage(0x5410),
         {"UpdaterRecognitionError", "unsupportedDevice", "Unsupported device: 0x5410"}},
        {"language write refused", unitsOver31, false, setLanguage, versionFailed},
        {"language write unanswered", writeUnanswered, false, setLanguage, versionFailed},
        {"language write rejected",
         readRejected,
         false,
         setLanguage,
         {"UpdaterRecognitionError", "unsupportedDevice", "Unsupported device: 0x3350"}},
        {"language write unplugged", headsetFor(0x3350), true, setLanguage, notFound},
        {"identity read unplugged", headsetFor(0x3350), true, readDevice, notFound},
        {"version read unplugged", headsetFor(0x3350), true,
         [](const UsbManager& m, std::stop_token s) {
             return discardValue(m.readInstalledVersion(0x3350, s));
         },
         notFound},
        {"image of another product",
         headsetFor(0x3350),
         false,
         [](const UsbManager& m, std::stop_token s) {
             // An image built for 0x3360 on the 0x3350 headset; the link's -13 reaches the user as
             // deviceOperationFailed with its code and text.
             return m.updateFirmware(0x3350, imageFor(0x3360, k1_3build12), {}, s);
         },
         {"FirmwareUpdateWorkflowError", "deviceOperationFailed",
          "Device update failed (-13): Product mismatch"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row plugs its own configured headset, and the coordinator must be free again after
        // each failure.
        plug(c.headset);
        if (c.unplugged) headset().unplug();
        EXPECT_EQ(shownError(c.start(manager_, stop_.get_token())), c.expected);
        EXPECT_FALSE(DeviceIOCoordinator::shared().isRunning());
    }
}

TEST_F(UsbManagerTest, WhileAnUpdateRunsEveryOtherDeviceCallIsRefusedAtOnce) {
    plug(headsetFor(0x3350));
    ProgressGate gate;
    const UsbManager installer;
    // The gate holds this update inside its device call, so every call below meets a busy device.
    async_test::Pending<void> update(
        installer.updateFirmware(0x3350, imageFor(0x3350, k1_3build12), {}, stop_.get_token()));
    EXPECT_TRUE(gate.waitUntilHeld());
    const size_t requestsSoFar = headset().requests().size();

    // The other manager instance, and the installing one itself.
    for (const UsbManager* manager : {static_cast<const UsbManager*>(&manager_), &installer}) {
        for (const Operation& operation : everyOperation()) {
            SCOPED_TRACE(operation.name);
            EXPECT_EQ(shownError(operation.start(*manager, stop_.get_token())),
                      kOperationInProgress);
        }
    }
    // No new requests reached the headset, so each refusal came before any device I/O.
    EXPECT_EQ(headset().requests().size(), requestsSoFar);
    EXPECT_FALSE(update.done());

    // Opening the gate lets the held update finish normally.
    gate.open();
    EXPECT_NO_THROW(update.get());
    EXPECT_EQ(headset().currentVersion(), k1_3build12);
    EXPECT_EQ(headset().restarts(), 1);
    // The device is free again once the update has ended.
    EXPECT_EQ(async_test::run(manager_.readInstalledVersion(0x3350, stop_.get_token())),
              "v1.3build12");
}

TEST_F(UsbManagerTest, CancelledDuringAnUpdateTheCallerWaitsForItsEnd) {
    plug(headsetFor(0x3350));
    ProgressGate gate;
    // The gate holds the update inside its device call before the stop is requested.
    async_test::Pending<void> update(
        manager_.updateFirmware(0x3350, imageFor(0x3350, k1_3build12), {}, stop_.get_token()));
    EXPECT_TRUE(gate.waitUntilHeld());

    stop_.request_stop();
    // After the stop and a turn of the event loop the update is still unfinished and the
    // coordinator still busy: a stop does not cut a running device call short.
    turnEventLoop();
    EXPECT_FALSE(update.done());
    EXPECT_TRUE(DeviceIOCoordinator::shared().isRunning());

    gate.open();
    // Only once the device call has ended does the caller get CancellationError, yet the firmware
    // is installed, the headset restarted once and the update's last request was the final command
    // sent.
    EXPECT_THROW(update.get(), CancellationError);
    EXPECT_EQ(headset().restarts(), 1);
    EXPECT_EQ(headset().currentVersion(), k1_3build12);
    ASSERT_FALSE(headset().commandLog().empty());
    EXPECT_EQ(headset().commandLog().back(), kUpdateResultCommand);
    EXPECT_FALSE(DeviceIOCoordinator::shared().isRunning());
}

}  // namespace
