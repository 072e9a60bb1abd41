// The firmware update run as the flow controller shows it, against the virtual headset and a
// loopback firmware server: the phases and their simulated progress, the popup of each
// failing stage, going home in the middle, and the button prompt.

#include <gtest/gtest.h>

#include <QUuid>
#include <algorithm>
#include <utility>
#include <vector>

#include "services/firmware_update_workflow_error.h"
#include "tests/ui/root_container_fixture.h"

namespace root_container_test {
namespace {

using Workflow = FirmwareUpdateWorkflowError;

class UpdateRunTest : public RootContainerTest {
  protected:
    static DetectedDevice withProduct(uint16_t productId) {
        DetectedDevice device = vxE();
        device.productId = productId;
        return device;
    }
    // The number of sleeps of the controller's clock stays put while the main thread turns:
    // no simulation is running.
    bool progressStopped() {
        const size_t sleeps = viewClock_.sleeps().size();
        drainMainQueue();
        drainMainQueue();
        return viewClock_.sleeps().size() == sleeps;
    }
};

// The values of the "progress N" events among `events`.
std::vector<int> progressValues(const QStringList& events) {
    std::vector<int> values;
    for (const QString& event : events) {
        if (event.startsWith(u"progress ")) values.push_back(event.mid(9).toInt());
    }
    return values;
}

TEST_F(UpdateRunTest, ASuccessfulRunShowsBothPhasesAndEndsOnTheFinishScreen) {
    reachUpdateScreen();
    ViewTrace trace(view());
    view().performScreenAction();  // Next
    ASSERT_TRUE(view().firmwareUpdateAttemptID());
    ASSERT_TRUE(waitForScreen(AppScreen::finishView));

    EXPECT_EQ(trace.only("screen"),
              (QStringList{"firmwareDownloadView", "firmwareInstallingView", "finishView"}));
    // Each phase's real end shows 100; the installing phase starts again from 0.
    const qsizetype installing = trace.events.indexOf("screen firmwareInstallingView");
    ASSERT_GT(installing, 0);
    EXPECT_EQ(trace.events[installing - 1], "progress 100");
    EXPECT_EQ(trace.events[installing + 1], "progress 0");
    const qsizetype finish = trace.events.indexOf("screen finishView");
    EXPECT_EQ(trace.events[finish - 1], "progress 100");
    const std::vector<int> download = progressValues(trace.events.mid(0, installing));
    EXPECT_TRUE(std::is_sorted(download.begin(), download.end()));
    const std::vector<std::chrono::milliseconds> sleeps = viewClock_.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 500ms), 2);

    EXPECT_EQ(view().updateProgress(), 100);
    EXPECT_FALSE(view().activePopup());
    EXPECT_FALSE(view().firmwareUpdateAttemptID());
    EXPECT_EQ(headset().currentVersion(), k1_1build4);
    // The headset record carries the installed version; the firmware record is what was
    // installed.
    DetectedDevice updated = vxE();
    updated.currentVersion = "1.1.0";
    EXPECT_EQ(view().detectedDevice(), updated);
    EXPECT_EQ(view().finishVersion(), "1.1.0");
    ASSERT_TRUE(view().firmwareInfo());
    EXPECT_EQ(view().firmwareInfo()->fileName, "en.img");
    EXPECT_EQ(view().firmwareInfo()->version, "1.1.0");
    EXPECT_TRUE(waitUntil([this] { return !sessions_.currentSession(); }));

    view().performScreenAction();  // OK
    EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
    EXPECT_EQ(view().updateProgress(), 0);
}

TEST_F(UpdateRunTest, WithoutAFirmwareRecordTheRunFetchesTheManifestItself) {
    reachUpdateScreen();
    view().setDetectedDevice(vxE(), std::nullopt);
    view().performScreenAction();
    ASSERT_TRUE(waitForScreen(AppScreen::finishView));
    EXPECT_EQ(view().firmwareInfo()->fileName, "en.img");
    EXPECT_EQ(server_.targets(), (QList<QByteArray>{"/halvikbluetoothmanager/Firmware",
                                                    "/halvikbluetoothmanager/Firmware",
                                                    "/halvikbluetoothmanager/en.img"}));
}

TEST_F(UpdateRunTest, DownloadProgressClimbsByFiveEveryTenthOfASecondAndWaitsAtNinetyNine) {
    server_.hold("en.img");
    reachUpdateScreen();
    std::vector<std::pair<std::chrono::milliseconds, int>> ticks;
    QObject::connect(&view(), &RootContainerView::updateProgressChanged,
                     [&] { ticks.emplace_back(viewClock_.elapsed(), view().updateProgress()); });
    const std::chrono::milliseconds start = viewClock_.elapsed();
    view().performScreenAction();
    ASSERT_TRUE(waitUntil([this] { return view().updateProgress() == 99; }));
    EXPECT_TRUE(progressStopped());

    std::vector<std::pair<std::chrono::milliseconds, int>> expected;
    for (int step = 1; step <= 19; ++step)
        expected.emplace_back(start + step * 100ms, step * 5);
    expected.emplace_back(start + 2000ms, 99);
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(view().currentScreen(), AppScreen::firmwareDownloadView);

    // No prompt outside the installing screen.
    view().handleButtonPrompt(true, *view().firmwareUpdateAttemptID(), withProduct(0x5530));
    drainMainQueue();
    EXPECT_FALSE(view().activePopup());
}

// A slow server that announces the image's length: the download screen shows the bytes
// received against it, off the simulation's steps, climbing, and below 100 until the image is
// in.
TEST_F(UpdateRunTest, TheDownloadFigureFollowsTheBytesReceived) {
    server_.serveImageInPieces("en.img", 0x3350, k1_1build4, 97, 15ms);
    reachUpdateScreen();
    // The simulation's second step waits for real figures to pass its first: stepped time
    // would otherwise carry it to 99 before the server's first pieces are out. (The first
    // step begins before the request is sent.)
    int ticks = 0;
    bool waited = false;
    viewClock_.setSleepObserver([&](std::chrono::milliseconds, std::chrono::milliseconds d) {
        if (d != 100ms || view().currentScreen() != AppScreen::firmwareDownloadView) return;
        if (++ticks != 2) return;
        waited = true;
        EXPECT_TRUE(waitUntil([this] { return view().updateProgress() > 5; }));
    });
    ViewTrace trace(view());
    view().performScreenAction();
    ASSERT_TRUE(waitForScreen(AppScreen::finishView));
    viewClock_.setSleepObserver({});
    EXPECT_TRUE(waited);

    const qsizetype installing = trace.events.indexOf("screen firmwareInstallingView");
    ASSERT_GT(installing, 0);
    EXPECT_EQ(trace.events[installing - 1], "progress 100");
    std::vector<int> download = progressValues(trace.events.mid(0, installing - 1));
    ASSERT_GE(download.size(), 3u) << trace.events.join(u',').toStdString();
    EXPECT_TRUE(std::is_sorted(download.begin(), download.end()))
        << trace.events.join(u',').toStdString();
    EXPECT_LE(download.back(), 99);
    EXPECT_TRUE(std::any_of(download.begin(), download.end(), [](int v) { return v % 5 != 0; }))
        << trace.events.join(u',').toStdString();
}

// A headset with latency on either family: the installing figure follows the blocks the
// headset has acknowledged (never ahead of them, never back), and after the last block, while
// the headset restarts and its version is read back, the simulation moves it on below 100.
TEST_F(UpdateRunTest, TheInstallingFigureFollowsTheBlocksThenCreepsUntilTheVersionIsRead) {
    const struct {
        const char* name;
        uint16_t product;
        const char* manifest;
        size_t firmwareBlocks;
        size_t promptBytes;  // the legacy family sends the voice prompts too
    } cases[] = {{"qcc", 0x3350, "VX-E:1.1.0:big.img\n", 200, 100},
                 {"legacy", 0x5410, "VX-A:1.1.0:big.img\n", 150, 50 * 1019}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        view_.reset();
        VirtualHeadsetConfig config = defaultHeadset();
        config.productId = c.product;
        config.latencyMs = 30;  // device time
        replug(config);
        server_.serveManifest(c.manifest);
        const std::vector<uint8_t> image =
            test_image(c.product, test_firmware(c.firmwareBlocks * 1019, k1_1build4),
                       test_pattern(c.promptBytes, 0x44));
        server_.serve("big.img", QByteArray(reinterpret_cast<const char*>(image.data()),
                                            static_cast<qsizetype>(image.size())));
        const bool legacy = c.product == 0x5410;
        const size_t totalBlocks = c.firmwareBlocks + (legacy ? (c.promptBytes + 1018) / 1019 : 0);
        check();
        ASSERT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);

        // The figures shown on the installing screen, each with the blocks the headset had
        // then; the version check after the restart is held until the test has looked.
        struct Shown {
            int figure;
            size_t blocks;
        };
        std::vector<Shown> shown;
        QObject::connect(&view(), &RootContainerView::updateProgressChanged, [&] {
            if (view().currentScreen() != AppScreen::firmwareInstallingView) return;
            size_t blocks = 0;
            for (uint8_t command : headset().commandLog()) {
                if (command == 0x06 || command == 0x0E) ++blocks;
            }
            if (legacy && blocks > 0) --blocks;  // its 0x0E is the mode change
            shown.push_back({view().updateProgress(), blocks});
        });
        // The simulation stands still (draws of 0) until the transfer is over, so that every
        // figure up to then is the transfer's own.
        random_ = [](uint64_t) { return uint64_t{0}; };
        deviceClock_.close();
        view().performScreenAction();
        ASSERT_TRUE(waitUntil([&] { return deviceClock_.held() > 0; }, 60s))
            << "the version check never began";
        random_ = [](uint64_t maxInclusive) { return maxInclusive; };
        ASSERT_TRUE(waitUntil([&] { return view().updateProgress() >= 91; }))
            << "no progress after the last block: " << view().updateProgress();
        EXPECT_LT(view().updateProgress(), 100);
        deviceClock_.open();
        ASSERT_TRUE(waitForScreen(AppScreen::finishView));

        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.front().figure, 0);
        EXPECT_EQ(shown.back().figure, 100);
        bool reachedTransferEnd = false;
        for (size_t i = 1; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(shown[i].figure, shown[i - 1].figure);
            if (shown[i].figure <= 90) {
                // Never ahead of the acknowledged blocks (90 % of the bar for all of them).
                EXPECT_LE(shown[i].figure, int(shown[i].blocks * 90 / totalBlocks));
            }
            if (shown[i].figure == 90) {
                reachedTransferEnd = true;
                EXPECT_EQ(shown[i].blocks, totalBlocks);
            }
        }
        EXPECT_TRUE(reachedTransferEnd);
    }
}

TEST_F(UpdateRunTest, GoingHomeDuringTheDownloadAbandonsTheRun) {
    server_.hold("en.img");
    reachUpdateScreen();
    view().performScreenAction();
    ASSERT_TRUE(waitUntil([this] { return server_.targets().size() == 2; }));
    ViewTrace trace(view());
    view().returnHome();
    ASSERT_TRUE(waitUntil([this] { return !sessions_.currentSession(); }));
    drainMainQueue();
    // Nothing of the run comes back: no screen, no popup, no progress.
    EXPECT_EQ(trace.only("screen"), QStringList{"viewController"});
    EXPECT_TRUE(trace.only("popup").isEmpty());
    EXPECT_EQ(view().updateProgress(), 0);
    EXPECT_EQ(view().updateErrorMessage(), "");
    EXPECT_FALSE(view().firmwareUpdateAttemptID());
    EXPECT_TRUE(progressStopped());
}

TEST_F(UpdateRunTest, GoingHomeOnceTheImageIsDownloadedInstallsNothing) {
    reachUpdateScreen();
    // Home in the pause between the phases: the download has ended by then.
    viewClock_.setSleepObserver([this](std::chrono::milliseconds, std::chrono::milliseconds d) {
        if (d == 500ms && view().currentScreen() == AppScreen::firmwareDownloadView) {
            view().returnHome();
        }
    });
    ViewTrace trace(view());
    view().performScreenAction();
    ASSERT_TRUE(waitUntil([this] {
        return view().currentScreen() == AppScreen::viewController && !sessions_.currentSession();
    }));
    drainMainQueue();
    EXPECT_EQ(trace.only("screen"), (QStringList{"firmwareDownloadView", "viewController"}));
    EXPECT_TRUE(trace.only("popup").isEmpty());
    EXPECT_EQ(view().updateProgress(), 0);
    EXPECT_EQ(headset().currentVersion(), defaultHeadset().version);
    EXPECT_TRUE(progressStopped());
}

TEST_F(UpdateRunTest, NextWithoutARecognisedHeadsetFailsAtOnce) {
    view().startFirmwareUpdate();
    EXPECT_EQ(view().activePopup(), UpdaterPopup::updateFailed("Vex"));
    EXPECT_EQ(view().updateErrorMessage(), Workflow::noDetectedDevice().description());
    EXPECT_FALSE(view().firmwareUpdateAttemptID());
    view().popupPrimaryAction();  // Try again
    EXPECT_FALSE(view().activePopup());
    EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
}

TEST_F(UpdateRunTest, AFailedRunNamesItsStageInAPopupOverTheScreenItReached) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        UpdaterPopup popup;
        AppScreen screen;
        QString message;
    };
    std::optional<QUuid> held;
    const Case cases[] = {
        {"another firmware operation holds the session",
         [&] { held = async_test::run(sessions_.beginSession({})); },
         UpdaterPopup::downloadFailed("VX-A"), AppScreen::firmwareUpdateView,
         Workflow::operationInProgress().description()},
        {"the run's own manifest fetch",
         [this] {
             view().setDetectedDevice(vxE(), std::nullopt);
             server_.serve("Firmware", "", 503);
         },
         UpdaterPopup::networkError(), AppScreen::firmwareDownloadView, "Server error: 503"},
        {"the download", [this] { server_.serve("en.img", "", 404); },
         UpdaterPopup::downloadFailed("VX-A"), AppScreen::firmwareDownloadView,
         "Server error: 404"},
        {"the installation", [this] { server_.serveImage("en.img", 0x5410, k1_1build4); },
         UpdaterPopup::updateFailed("VX-A"), AppScreen::firmwareInstallingView,
         Workflow::productMismatch(0x3350, 0x5410).description()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        replug(defaultHeadset());
        server_.serveManifest("VX-E:1.1.0:en.img\n");
        server_.serveImage("en.img", 0x3350, k1_1build4);
        reachUpdateScreen();
        c.breakIt();
        view().performScreenAction();
        ASSERT_TRUE(waitUntil([this] { return view().activePopup().has_value(); }));
        // The case; its detail line is the error's (the installation's own test covers it).
        EXPECT_EQ(view().activePopup()->value, c.popup.value);
        EXPECT_EQ(view().currentScreen(), c.screen);
        EXPECT_EQ(view().updateErrorMessage(), c.message);
        EXPECT_FALSE(view().firmwareUpdateAttemptID());
        // The progress stays where it stopped.
        const int progress = view().updateProgress();
        EXPECT_TRUE(progressStopped());
        EXPECT_EQ(view().updateProgress(), progress);
        EXPECT_EQ(headset().currentVersion(), defaultHeadset().version);

        view().popupPrimaryAction();  // Try again
        EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
        EXPECT_FALSE(view().activePopup());
        if (held) async_test::run(sessions_.endSession(*std::exchange(held, std::nullopt)));
    }
}

TEST_F(UpdateRunTest, AButtonPromptShowsWhileInstallingAndHaltsTheProgress) {
    // The install phase moves only while the test lets it.
    bool moving = false;
    random_ = [&moving](uint64_t maxInclusive) {
        return maxInclusive == 6 && !moving ? 0 : maxInclusive;
    };
    reachUpdateScreen();
    deviceClock_.close();  // the installation's verification waits
    const int begun = deviceClock_.begun();
    view().performScreenAction();
    ASSERT_TRUE(waitUntil([&] {
        return view().currentScreen() == AppScreen::firmwareInstallingView &&
               deviceClock_.begun() > begun;
    }));
    const QUuid attempt = *view().firmwareUpdateAttemptID();

    struct Case {
        const char* name;
        uint16_t product;
        QUuid attempt;
        std::optional<UpdaterPopup> popup;
    };
    const Case cases[] = {
        {"0x5530 waits for Phone", 0x5530, attempt,
         UpdaterPopup::buttonPrompt(UpdateButton::phone)},
        {"0x5520 waits for [-]", 0x5520, attempt, UpdaterPopup::buttonPrompt(UpdateButton::minus)},
        {"0x6210 waits for [-]", 0x6210, attempt, UpdaterPopup::buttonPrompt(UpdateButton::minus)},
        {"a product that never prompts", 0x3350, attempt, std::nullopt},
        {"another run", 0x5530, QUuid::createUuid(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view().handleButtonPrompt(true, c.attempt, withProduct(c.product));
        drainMainQueue();
        EXPECT_EQ(view().activePopup(), c.popup);
        view().handleButtonPrompt(false, c.attempt, withProduct(c.product));
        drainMainQueue();
        EXPECT_FALSE(view().activePopup());
    }

    view().handleButtonPrompt(true, attempt, withProduct(0x5530));
    drainMainQueue();
    ASSERT_TRUE(view().activePopup());
    EXPECT_EQ(view().activePopupValue().toMap().value("button"), "phone");
    moving = true;
    const int held = view().updateProgress();
    const std::chrono::milliseconds promptShown = viewClock_.elapsed();
    ASSERT_TRUE(waitUntil([&] { return viewClock_.elapsed() >= promptShown + 20s; }));
    EXPECT_EQ(view().updateProgress(), held);

    view().handleButtonPrompt(false, attempt, withProduct(0x5530));
    drainMainQueue();
    EXPECT_FALSE(view().activePopup());
    // The creep goes on (its ticks are slept through up to each change of the figure, so the
    // stepping clock may carry it to its ceiling at once), and only the real end shows 100.
    ASSERT_TRUE(waitUntil([&] { return view().updateProgress() > held; }));
    EXPECT_LT(view().updateProgress(), 100);

    // A prompt still shown when the installation ends goes with it.
    view().handleButtonPrompt(true, attempt, withProduct(0x5520));
    drainMainQueue();
    ASSERT_TRUE(view().activePopup());
    deviceClock_.open();
    ASSERT_TRUE(waitForScreen(AppScreen::finishView));
    EXPECT_FALSE(view().activePopup());
    EXPECT_EQ(view().updateProgress(), 100);

    // A late prompt of the finished run shows nothing.
    view().handleButtonPrompt(true, attempt, withProduct(0x5530));
    drainMainQueue();
    EXPECT_FALSE(view().activePopup());
}

}  // namespace
}  // namespace root_container_test
