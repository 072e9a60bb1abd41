// The flow controller against the virtual headset and a loopback server: where each action
// leads, the loading screen's protocol, the check's outcomes, languages, the chrome's traits
// and the self-update.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <stop_token>

#include "services/device_io_coordinator.h"
#include "services/firmware_update_workflow_error.h"
#include "services/updater_recognition_error.h"
#include "tests/ui/held_headset_node.h"
#include "tests/ui/root_container_fixture.h"

namespace root_container_test {
namespace {

// MARK: where actions lead

TEST_F(RootContainerTest, HomeActionsSkipTheInstructionsWhenAHeadsetIsPluggedIn) {
    struct Case {
        const char* name;
        std::function<void(RootContainerView&)> act;
        bool plugged;
        AppScreen screen;
        HomeStartAction startAction;
    };
    const auto languages = [](RootContainerView& v) {
        v.startFlow(static_cast<int>(HomeStartAction::languageSetting));
    };
    const auto firmware = [](RootContainerView& v) {
        v.startFlow(static_cast<int>(HomeStartAction::firmwareUpdate));
    };
    const auto start = [](RootContainerView& v) { v.performScreenAction(); };
    const Case cases[] = {
        {"Language Settings", languages, true, AppScreen::loadingView,
         HomeStartAction::languageSetting},
        {"Language Settings, no headset", languages, false, AppScreen::recognitionInfoView,
         HomeStartAction::languageSetting},
        {"Firmware Update", firmware, true, AppScreen::loadingView,
         HomeStartAction::firmwareUpdate},
        {"Firmware Update, no headset", firmware, false, AppScreen::recognitionInfoView,
         HomeStartAction::firmwareUpdate},
        {"bottom Start", start, true, AppScreen::loadingView, HomeStartAction::firmwareUpdate},
        {"bottom Start, no headset", start, false, AppScreen::recognitionInfoView,
         HomeStartAction::firmwareUpdate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        replug(defaultHeadset());
        if (!c.plugged) headset().unplug();
        // A start from the home screen begins with a clean slate and a new loading screen.
        view().startFlow(HomeStartAction::languageSetting);
        view().returnHome();
        // The identity before the action. The action must replace it even when it lands on the
        // instructions rather than the loading screen.
        const QString loadingID = view().loadingAttemptIDValue();
        QSignalSpy screens(&view(), &RootContainerView::currentScreenChanged);
        // Both home tiles pass the action as its integer value, so the int-taking form of
        // startFlow is what these cases exercise. The bottom Start button carries no action of its
        // own, and the cases expect it to act as Firmware Update.
        c.act(view());
        EXPECT_EQ(view().currentScreen(), c.screen);
        EXPECT_EQ(view().startAction(), c.startAction);
        EXPECT_NE(view().loadingAttemptIDValue(), loadingID);
        // Exactly one screen change. The action must not pass through another screen on its way.
        EXPECT_EQ(screens.count(), 1);
    }
}

// Each reachable screen: the chrome it draws and what the bottom button, the logo and the
// close button do there.
TEST_F(RootContainerTest, ScreensFollowTheirTraitsAndBottomActions) {
    using Reach = std::function<void()>;
    // Each row gives a screen and how to reach it from home. It also gives the bottom button's
    // label (empty where the chrome draws none), whether close and the logo are live, and where
    // the bottom button leads.
    struct Case {
        AppScreen screen;
        Reach reach;
        QString bottom;
        bool close;
        bool logo;
        AppScreen afterBottom;
    };
    const Reach home = [] {};
    const Reach instructions = [this] {
        headset().unplug();
        view().startFlow(HomeStartAction::firmwareUpdate);
    };
    // The failure screen is reached by letting the instructions' Next run the check with no
    // headset attached. The headset is plugged back only after the failure screen shows, so the
    // later bottom action finds it.
    const Reach failure = [this, &instructions] {
        instructions();
        view().performScreenAction();
        view().startLoadingCheck();
        ASSERT_TRUE(waitForScreen(AppScreen::failconnectView));
        headset().plug();
    };
    const Reach loading = [this] { view().startFlow(HomeStartAction::firmwareUpdate); };
    const Reach update = [this] { reachUpdateScreen(); };
    // The manifest's 1.0.0 matches the headset's installed version, so the check lands on the
    // up-to-date screen. This overrides the newer manifest served before each reach.
    const Reach upToDate = [this] {
        server_.serveManifest("VX-E:1.0.0:en.img\n");
        check();
    };
    // Reached without a real check: a parLane check result is applied directly, with the second
    // language marked as the headset's current one (id 1).
    const Reach languageList = [this] {
        view().startFlow(HomeStartAction::languageSetting);
        FirmwareCheckResult result{vxE(), {}};
        result.device.languageProfile = DeviceLanguageProfile::parLane;
        LanguageSettingChoices settings{ProductLanguageConfigService::parLaneLanguages(),
                                        ProductLanguageConfigService::parLaneLanguages()[1], 1};
        view().applyCheckResult(result, {}, settings);
        view().showCheckedDevice();
    };
    const Case cases[] = {
        {AppScreen::viewController, home, "start", true, true, AppScreen::loadingView},
        {AppScreen::recognitionInfoView, instructions, "next", true, true, AppScreen::loadingView},
        {AppScreen::failconnectView, failure, "next", true, true, AppScreen::loadingView},
        {AppScreen::loadingView, loading, "", false, false, AppScreen::loadingView},
        {AppScreen::languageSettingView, languageList, "done", true, true,
         AppScreen::viewController},
        // Carries its own Next button, bound to the same action (a run, see the run's tests).
        {AppScreen::firmwareUpdateView, update, "", true, true, AppScreen::firmwareUpdateView},
        {AppScreen::alreadyFirmwareView, upToDate, "ok", true, true, AppScreen::viewController},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(appScreenName(c.screen).toStdString());
        // Each screen is rebuilt from scratch once per action, because each action may leave it.
        for (const char* act : {"close", "logo", "bottom"}) {
            SCOPED_TRACE(act);
            shutDown();
            replug(defaultHeadset());
            // A manifest newer than the headset is served by default, so the check-based reaches
            // land on the update screen.
            server_.serveManifest("VX-E:1.1.0:en.img\n");
            c.reach();
            ASSERT_EQ(view().currentScreen(), c.screen);
            EXPECT_EQ(view().chromeBottomAction(), c.bottom);
            EXPECT_EQ(view().closeAllowed(), c.close);
            EXPECT_EQ(view().logoReturnsHome(), c.logo);
            const QString loadingID = view().loadingAttemptIDValue();
            const int terminationsBefore = terminations_;
            // Close terminates only where it is allowed, and the screen stays the same either way.
            if (act == std::string("close")) {
                view().closeIfAllowed();
                EXPECT_EQ(terminations_ - terminationsBefore, c.close ? 1 : 0);
                EXPECT_EQ(view().currentScreen(), c.screen);
            } else if (act == std::string("logo")) {
                view().logoTapped();
                EXPECT_EQ(view().currentScreen(), c.logo ? AppScreen::viewController : c.screen);
            } else if (c.screen != AppScreen::firmwareUpdateView) {
                view().performScreenAction();
                EXPECT_EQ(view().currentScreen(), c.afterBottom);
                // Every way onto the loading screen gives it a new identity.
                if (c.afterBottom == AppScreen::loadingView && c.screen != c.afterBottom) {
                    EXPECT_NE(view().loadingAttemptIDValue(), loadingID);
                }
            }
            // Landing on home by any route resets the device state. It clears the device, the
            // firmware record and the language options, and restores the placeholder name "Vex"
            // and version "0.0".
            if (view().currentScreen() == AppScreen::viewController) {
                EXPECT_FALSE(view().detectedDevice());
                EXPECT_FALSE(view().firmwareInfo());
                EXPECT_TRUE(view().languageSettingOptions().isEmpty());
                EXPECT_EQ(view().displayName(), "Vex");
                EXPECT_EQ(view().deviceCurrentVersion(), "0.0");
            }
            // Only an allowed close terminates. The logo and bottom actions never do, on any
            // screen.
            EXPECT_EQ(terminations_ - terminationsBefore,
                      act == std::string("close") && c.close ? 1 : 0);
        }
    }
}

// What a screen reader hears as each screen appears: the screen's own first words, with the
// headset's name and the failure's reason where the screen shows them.
TEST_F(RootContainerTest, EachScreenAnnouncesWhatItShows) {
    // A detected device and an error message are set first, so the screens that name the headset
    // or the failure's reason have something to show.
    view().setDetectedDevice(vxE(), std::nullopt);
    view().setUpdateErrorMessage(QStringLiteral("Update failure"));
    const std::pair<AppScreen, const char*> cases[] = {
        {AppScreen::viewController, "Halvik Updater"},
        {AppScreen::recognitionInfoView,
         "Power off the Halvik Device and connect it to your PC using a standard USB cable."},
        {AppScreen::failconnectView,
         "Connection Failure. Ensure the Halvik Device is powered off and properly connected to "
         "the PC."},
        {AppScreen::loadingView, "Please wait a moment."},
        {AppScreen::languageSettingView, "Language Settings"},
        {AppScreen::languageSelectionView, "Select language for the VX-A."},
        // The versions as the screen shows them; without a firmware record the new one is 0.0.
        {AppScreen::firmwareUpdateView,
         "The VX-A is ready for an update. Installed version 1.0.0, new version 0.0."},
        {AppScreen::alreadyFirmwareView, "The VX-A is already up to date. No update is required."},
        {AppScreen::firmwareDownloadView, "Downloading Firmware"},
        {AppScreen::firmwareInstallingView, "Updating Firmware. Do not unplug the headset."},
        {AppScreen::firmwareUpdateFailedView, "Update Failed Update failure"},
        {AppScreen::finishView, "Update Complete. Current version 1.0.0."},
    };
    // Keeps the table complete: a screen entry added without an expected announcement fails here.
    ASSERT_EQ(std::size(cases), screenEntries().size());
    // Starting on the finish screen makes the first case, home, a real change that must announce.
    view().setScreen(AppScreen::finishView);
    QSignalSpy announced(&view(), &RootContainerView::screenAnnouncementChanged);
    for (const auto& [screen, text] : cases) {
        SCOPED_TRACE(appScreenName(screen).toStdString());
        const int before = announced.count();
        view().setScreen(screen);
        // Every screen change must emit at least one announcement signal, even where the text
        // repeats an earlier screen's.
        EXPECT_GT(announced.count(), before);
        EXPECT_EQ(view().screenAnnouncement(), QString::fromUtf8(text));
    }
    view().setScreen(AppScreen::viewController);
}

TEST_F(RootContainerTest, NothingClosesTheWindowUnderAPopup) {
    view().startFirmwareUpdate();  // no headset recognised: a popup
    ASSERT_TRUE(view().activePopup());
    // The popup outranks the screen beneath it: close must not terminate while one is up.
    view().closeIfAllowed();
    EXPECT_EQ(terminations_, 0);
}

TEST_F(RootContainerTest, HoveringTheLogoIsNotified) {
    QSignalSpy hovering(&view(), &RootContainerView::isHoveringLogoChanged);
    // Setting the same value twice emits only once. The count of 2 covers the change to true and
    // the change back to false.
    view().setHoveringLogo(true);
    view().setHoveringLogo(true);
    EXPECT_TRUE(view().isHoveringLogo());
    view().setHoveringLogo(false);
    EXPECT_EQ(hovering.count(), 2);
    EXPECT_EQ(view().version(), "1.0");
}

// MARK: the loading screen

TEST_F(RootContainerTest, TheLoadingScreenStaysAtLeastItsRandomMinimum) {
    // draw is what the injected random source returns; shown is the stay the loading screen must
    // produce for it.
    struct Case {
        uint64_t draw;
        std::chrono::milliseconds shown;
    };
    // The draws span 0 up to the 500'000'000 bound. 0 gives 500 ms and 250'000'000 gives 750 ms,
    // so the draw adds up to half a second on a 500 ms floor. 499'999'999 still gives a full 1000
    // ms rather than 999 ms.
    const Case cases[] = {
        {0, 500ms}, {250'000'000, 750ms}, {499'999'999, 1000ms}, {500'000'000, 1000ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        shutDown();
        randomMaxima_.clear();
        // The source ignores its bound and returns the case's draw. The bound itself is checked
        // through randomMaxima_ below.
        random_ = [&c](uint64_t) { return c.draw; };
        const auto before = viewClock_.elapsed();
        const size_t sleepsBefore = viewClock_.sleeps().size();
        check();
        EXPECT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);
        // The check itself takes no time here: the whole stay is the rest of the minimum.
        EXPECT_EQ(viewClock_.elapsed() - before, c.shown);
        const std::vector<std::chrono::milliseconds> sleeps = viewClock_.sleeps();
        // Only the sleeps made during this check are compared: exactly one, holding the whole
        // remaining minimum.
        EXPECT_EQ(std::vector(sleeps.begin() + static_cast<long>(sleepsBefore), sleeps.end()),
                  std::vector<std::chrono::milliseconds>{c.shown});
        // One draw per check, always bounded by 500'000'000.
        EXPECT_EQ(randomMaxima_, std::vector<uint64_t>{500'000'000});
    }
}

TEST_F(RootContainerTest, ASlowCheckIsNotProlonged) {
    random_ = [](uint64_t maxInclusive) { return maxInclusive; };  // a minimum of 1 s
    headset().unplug();
    // The headset appears only once the virtual clock reaches 1000 ms, so detection alone outlasts
    // the 1 s minimum.
    viewClock_.setSleepObserver([this](std::chrono::milliseconds elapsed, auto) {
        if (elapsed == 1000ms) headset().plug();
    });
    view().startFlow(HomeStartAction::firmwareUpdate);
    view().performScreenAction();  // Next on the instructions
    view().startLoadingCheck();
    ASSERT_TRUE(waitForScreen(AppScreen::firmwareUpdateView));
    // Three 500 ms polling sleeps bring the stay to 1500 ms, already past the minimum, so no extra
    // sleep is appended.
    EXPECT_EQ(viewClock_.elapsed(), 1500ms);
    EXPECT_EQ(viewClock_.sleeps(), (std::vector<std::chrono::milliseconds>{500ms, 500ms, 500ms}));
}

TEST_F(RootContainerTest, NoHeadsetWithinThirtySecondsEndsOnTheFailureScreen) {
    // The headset never appears: detection gives up at 30 s of virtual time. It lands on the
    // failure screen with no message, no popup and no device.
    headset().unplug();
    view().startFlow(HomeStartAction::firmwareUpdate);
    view().performScreenAction();
    view().startLoadingCheck();
    ASSERT_TRUE(waitForScreen(AppScreen::failconnectView));
    EXPECT_EQ(viewClock_.elapsed(), 30s);
    EXPECT_EQ(view().updateErrorMessage(), "");
    EXPECT_FALSE(view().activePopup());
    EXPECT_FALSE(view().detectedDevice());
}

TEST_F(RootContainerTest, ALoadingScreenRunsItsTaskOnceAndAppliesNothingOnceLeft) {
    headset().unplug();
    view().startFlow(HomeStartAction::firmwareUpdate);
    view().performScreenAction();
    bool left = false;
    // Midway through detection, at 2 s, the observer leaves the loading screen once. The logo is
    // inert there, so returnHome is used. The headset is plugged only afterwards, which shows the
    // abandoned task does not pick it up.
    viewClock_.setSleepObserver([&](std::chrono::milliseconds elapsed, auto) {
        if (elapsed != 2s || left) return;
        left = true;
        view().logoTapped();  // not on the loading screen
        EXPECT_EQ(view().currentScreen(), AppScreen::loadingView);
        view().returnHome();
        headset().plug();
    });
    view().startLoadingCheck();
    // Called again for the same loading identity, the second call must not start a second task.
    view().startLoadingCheck();  // the same screen again: ignored
    ASSERT_TRUE(waitUntil([&] { return left; }));
    // Two drains give any late completion the abandoned task posted a chance to run before the
    // checks.
    drainMainQueue();
    drainMainQueue();
    // Each task draws its minimum display time once.
    EXPECT_EQ(randomMaxima_.size(), 1u);
    // The clock stops at 2 s, so the task sleeps no more once its screen is gone.
    EXPECT_EQ(viewClock_.elapsed(), 2s);
    EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
    EXPECT_FALSE(view().detectedDevice());
    // No request reached the server, so the abandoned check never fetched a manifest.
    EXPECT_TRUE(server_.targets().isEmpty());

    // A new identity runs its own task.
    viewClock_.setSleepObserver({});
    view().startFlow(HomeStartAction::firmwareUpdate);
    view().startLoadingCheck();
    EXPECT_TRUE(waitForScreen(AppScreen::firmwareUpdateView));
    // The second task made its own draw, raising the count of recorded bounds to two.
    EXPECT_EQ(randomMaxima_.size(), 2u);
}

// MARK: the check's outcomes

TEST_F(RootContainerTest, ServerFailuresShowTheNetworkPopupOverTheLoadingScreen) {
    struct Case {
        const char* name;
        std::function<QUrl()> base;
        QString message;  // empty: any transport failure's text
    };
    // A separate server that answers the firmware request with a 503 status.
    FirmwareTestServer failing;
    failing.serve("Firmware", "", 503);
    const Case cases[] = {
        {"server error", [&] { return failing.baseURL(); }, "Server error: 503"},
        {"no server",
         [] {
             // A port that was just free: nothing listens there now.
             LoopbackHttpServer gone;
             // gone is destroyed when the lambda returns, closing the port before the URL is used.
             EXPECT_TRUE(gone.listen());
             return gone.baseUrl();
         },
         ""},
        {"not an HTTP answer", [] { return QUrl("file:///nowhere/"); },
         FirmwareUpdateWorkflowError::invalidServerResponse().description()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        // Each case replaces the manager with one aimed at the case's base URL, sharing the
        // fixture's HTTP client and device clock.
        manager_ = std::make_shared<FirmwareUpdateManager>(
            FirmwareUpdateManager::makeDefault(c.base(), http_, deviceClock_));
        view().startFlow(HomeStartAction::firmwareUpdate);
        std::stop_source stop;
        // Runs the check to completion with a stop token that is never requested. It must report
        // failure and leave the popup up instead of a result.
        EXPECT_FALSE(async_test::run(view().runConnectionCheck(stop.get_token())));
        ASSERT_TRUE(view().activePopup());
        EXPECT_EQ(view().activePopup()->kind(), "networkError");
        if (c.message.isEmpty()) {
            EXPECT_FALSE(view().updateErrorMessage().isEmpty());
        } else {
            EXPECT_EQ(view().updateErrorMessage(), c.message);
        }
        EXPECT_FALSE(view().detectedDevice());

        // The popup decides: the screen stays until "Try again" leads home.
        view().showConnectionFailure();
        EXPECT_EQ(view().currentScreen(), AppScreen::loadingView);
        // The popup's primary action, not the screen's, is what leaves the loading screen.
        view().popupPrimaryAction();
        EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
        EXPECT_FALSE(view().activePopup());
    }
}

TEST_F(RootContainerTest, AnUnsupportedHeadsetEndsOnTheFailureScreenWithItsReason) {
    VirtualHeadsetConfig config = defaultHeadset();
    // A product id the updater does not recognise; the same id appears in the expected error text.
    config.productId = 0x1234;
    replug(config);
    view().startFlow(HomeStartAction::firmwareUpdate);
    view().startLoadingCheck();
    ASSERT_TRUE(waitForScreen(AppScreen::failconnectView));
    EXPECT_EQ(view().updateErrorMessage(),
              UpdaterRecognitionError::unsupportedDevice(0x1234).description());
    // connectionProblem stays empty for an unsupported headset. Only the held-node case below
    // fills it.
    EXPECT_EQ(view().connectionProblem(), QString());
    EXPECT_FALSE(view().activePopup());
    // No request reached the server: the unsupported headset stops the check before any manifest
    // is fetched.
    EXPECT_TRUE(server_.targets().isEmpty());
}

// Another process holds the headset's node, as another updater's open does: the failure
// screen says so.
TEST_F(RootContainerTest, AHeadsetAnotherUpdaterHoldsIsNamedOnTheFailureScreen) {
    // The outcome is kept outside the block, so the held node is released before the assertions
    // and before the Next below tries again.
    bool failed = false;
    {
        const HeldHeadsetNode held;
        ASSERT_TRUE(held.ready());
        view().startFlow(HomeStartAction::firmwareUpdate);
        view().startLoadingCheck();
        failed = waitForScreen(AppScreen::failconnectView);
    }
    ASSERT_TRUE(failed);
    // The busy text shows both as the connection problem and as the error message.
    const QString busy = FirmwareUpdateWorkflowError::operationInProgress(true).description();
    EXPECT_EQ(view().connectionProblem(), busy);
    EXPECT_EQ(view().updateErrorMessage(), busy);
    // Trying again starts clean.
    view().performScreenAction();
    EXPECT_EQ(view().connectionProblem(), QString());
}

TEST_F(RootContainerTest, TheCheckedHeadsetDecidesTheNextScreen) {
    struct Case {
        const char* name;
        QByteArray manifest;
        HomeStartAction action;
        AppScreen screen;
        QString newVersion;
        bool foundOnServer;
        bool updateAvailable;
    };
    // The headset reports v1.0.0build1. A 1.1.0 manifest offers an update, and v1.0.0 counts as
    // the same version and is shown as 1.0.0. A manifest listing only another model still leads to
    // the update screen, with 0.0 and nothing found.
    const Case cases[] = {
        {"update available", "VX-E:1.1.0:en.img\n", HomeStartAction::firmwareUpdate,
         AppScreen::firmwareUpdateView, "1.1.0", true, true},
        {"up to date", "VX-E:v1.0.0:en.img\n", HomeStartAction::firmwareUpdate,
         AppScreen::alreadyFirmwareView, "1.0.0", true, false},
        {"not on the server", "VX-A:2.0:a.img\n", HomeStartAction::firmwareUpdate,
         AppScreen::firmwareUpdateView, "0.0", false, false},
        // A headset without switchable languages offers no list.
        {"language setting", "VX-E:1.1.0:en.img\n", HomeStartAction::languageSetting,
         AppScreen::recognitionInfoView, "1.1.0", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        server_.serveManifest(c.manifest);
        // deviceChanged may fire more than once during a check; at least one is required.
        QSignalSpy device(&view(), &RootContainerView::deviceChanged);
        check(c.action);
        EXPECT_EQ(view().currentScreen(), c.screen);
        EXPECT_GE(device.count(), 1);
        ASSERT_TRUE(view().detectedDevice());
        EXPECT_EQ(*view().detectedDevice(), vxE());
        // The display name and installed version come from the headset, not the manifest, so they
        // hold in every case.
        EXPECT_EQ(view().displayName(), "VX-A");
        EXPECT_EQ(view().deviceCurrentVersion(), "v1.0.0build1");
        EXPECT_EQ(view().newVersion(), c.newVersion);
        EXPECT_EQ(view().isFirmwareFoundOnServer(), c.foundOnServer);
        EXPECT_EQ(view().isFirmwareUpdateAvailable(), c.updateAvailable);
        EXPECT_TRUE(view().languageSettingOptions().isEmpty());
        EXPECT_FALSE(view().activePopup());
        EXPECT_EQ(view().updateErrorMessage(), "");
    }
}

// An older firmware is said to be older, in the screen's announcement and on the screen, and
// the first Next only asks again; the second starts the run.
TEST_F(RootContainerTest, AnOlderFirmwareIsNamedAndNeedsASecondNext) {
    server_.serveManifest("VX-E:0.9.0:en.img\n");
    check(HomeStartAction::firmwareUpdate);
    ASSERT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);
    // 0.9.0 below the installed 1.0.0 raises the older-firmware note, and the announcement appends
    // it after the versions.
    EXPECT_EQ(view().olderFirmwareNoteText(), "0.9.0 is older than the installed 1.0.0.");
    EXPECT_EQ(view().screenAnnouncement(),
              "The VX-A is ready for an update. Installed version 1.0.0, new version 0.9.0. "
              "0.9.0 is older than the installed 1.0.0.");

    QSignalSpy note(&view(), &RootContainerView::olderFirmwareNoteChanged);
    // First Next: no run starts, no run identity exists, and the note gains the second-press
    // instruction with exactly one change signal.
    view().performScreenAction();
    EXPECT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);
    EXPECT_FALSE(view().firmwareUpdateAttemptID());
    EXPECT_EQ(note.count(), 1);
    EXPECT_EQ(view().olderFirmwareNoteText(),
              "0.9.0 is older than the installed 1.0.0. Press Next again to install it.");

    // Second Next on the same screen starts the run, shown by a run identity.
    view().performScreenAction();
    EXPECT_TRUE(view().firmwareUpdateAttemptID());
    view().returnHome();

    // A newer firmware starts at the first Next.
    shutDown();
    server_.serveManifest("VX-E:1.1.0:en.img\n");
    check(HomeStartAction::firmwareUpdate);
    // With a newer firmware the note is empty, so no second press is needed.
    EXPECT_EQ(view().olderFirmwareNoteText(), "");
    view().performScreenAction();
    EXPECT_TRUE(view().firmwareUpdateAttemptID());
    view().returnHome();
}

TEST_F(RootContainerTest, FirmwareLanguageChoicesDecideTheImage) {
    // Four-field lines give each image a language key: English maps to 1.1.0 with en.img, and
    // French maps to 1.2.0 with fr.img.
    server_.serveManifest("VX-E:1.1.0:English:en.img\nVX-E:1.2.0:French:fr.img\n");
    reachUpdateScreen();
    const QVariantList options = view().languageOptionsValue();
    ASSERT_EQ(options.size(), 2);
    const QVariantMap french = options[1].toMap();
    EXPECT_EQ(french.value("key"), "French");
    // The option shows the language's own name, while key keeps the manifest's wording.
    EXPECT_EQ(french.value("displayName"), "Français");
    // The first listed language is selected by default, and its version is the one shown.
    EXPECT_EQ(view().selectedLanguageOptionValue(), options[0]);
    EXPECT_EQ(view().newVersion(), "1.1.0");

    QSignalSpy selected(&view(), &RootContainerView::selectedLanguageOptionChanged);
    QSignalSpy versions(&view(), &RootContainerView::deviceChanged);
    // Choosing French swaps both the new version and the image file. It emits one selection signal
    // and one device signal.
    view().selectFirmwareLanguage(french);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(versions.count(), 1);
    EXPECT_EQ(view().selectedLanguageOptionValue(), options[1]);
    EXPECT_EQ(view().newVersion(), "1.2.0");
    EXPECT_EQ(view().effectiveFirmwareInfo()->fileName, "fr.img");

    // Not one of the choices: nothing changes.
    QVariantMap unknown = french;
    // Options are matched by key: an otherwise identical option with an unknown key is rejected
    // without a signal.
    unknown["key"] = "German";
    view().selectFirmwareLanguage(unknown);
    EXPECT_EQ(view().newVersion(), "1.2.0");
    EXPECT_EQ(selected.count(), 1);
}

// MARK: voice-prompt languages

class LanguageSettingTest : public RootContainerTest {
  protected:
    // A headset that offers the parLane languages and speaks French (1).
    void reachLanguageList() {
        // Applies a parLane check result directly rather than running a check. The recorded
        // headset requests are then cleared, so each test sees only what it sends itself.
        view().startFlow(HomeStartAction::languageSetting);
        FirmwareCheckResult result{vxE(), {}};
        result.device.languageProfile = DeviceLanguageProfile::parLane;
        const auto& languages = ProductLanguageConfigService::parLaneLanguages();
        view().applyCheckResult(result, {}, LanguageSettingChoices{languages, languages[1], 1});
        view().showCheckedDevice();
        ASSERT_EQ(view().currentScreen(), AppScreen::languageSettingView);
        headset().clearRequests();
    }
};

TEST_F(LanguageSettingTest, TheListOffersTheHeadsetsLanguagesWithItsOwnMarked) {
    reachLanguageList();
    const QVariantList options = view().languageSettingOptionsValue();
    ASSERT_EQ(options.size(), ProductLanguageConfigService::parLaneLanguages().size());
    // Each option pairs a language's id with its own-language name; the one at index 4 carries id
    // 4.
    EXPECT_EQ(options[4].toMap(), (QVariantMap{{"id", 4}, {"displayName", "Deutsch"}}));
    EXPECT_EQ(view().selectedLanguageSettingIdValue(), QVariant(1));
    EXPECT_EQ(view().currentLanguageId(), 1);

    // The language the headset already speaks: nothing is sent.
    view().selectLanguageSetting(1);
    EXPECT_FALSE(view().isLanguageSettingApplying());
    // Draining lets any queued send run before checking that none was made.
    drainMainQueue();
    EXPECT_TRUE(headset().requests().empty());

    view().performScreenAction();  // Done
    EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
    // Leaving the list clears the selection.
    EXPECT_EQ(view().selectedLanguageSettingIdValue(), QVariant());
}

TEST_F(LanguageSettingTest, AChangeIsSentOnceAndHoldsTheScreenUntilItEnds) {
    reachLanguageList();
    QSignalSpy changes(&view(), &RootContainerView::languageSettingChanged);
    // The selection moves to 4 at once, and the applying flag holds until the headset has
    // answered.
    view().selectLanguageSetting(4);
    EXPECT_TRUE(view().isLanguageSettingApplying());
    EXPECT_EQ(view().selectedLanguageSettingId(), 4);
    // While the flag is set, neither another selection nor Done may act.
    view().selectLanguageSetting(5);  // ignored while the change is pending
    view().performScreenAction();     // Done: ignored too
    EXPECT_EQ(view().currentScreen(), AppScreen::languageSettingView);
    EXPECT_EQ(view().selectedLanguageSettingId(), 4);

    ASSERT_TRUE(waitUntil([this] { return !view().isLanguageSettingApplying(); }));
    EXPECT_EQ(view().currentLanguageId(), 4);
    EXPECT_EQ(view().selectedLanguageSettingId(), 4);
    EXPECT_EQ(view().languageSettingStatus(), "");
    EXPECT_EQ(headset().currentLanguage(), 4);
    // Exactly two change signals over the whole change, with none for the ignored selection of 5.
    EXPECT_EQ(changes.count(), 2);
    view().performScreenAction();
    EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
}

TEST_F(LanguageSettingTest, ARefusedChangeMarksThePreviousLanguageAgain) {
    VirtualHeadsetConfig config = defaultHeadset();
    config.rejectCommand = 0x04;  // attribute writes fail
    replug(config);
    reachLanguageList();
    view().selectLanguageSetting(4);
    ASSERT_TRUE(waitUntil([this] { return !view().isLanguageSettingApplying(); }));
    // A refused write rolls the selection back to the headset's language 1. The status prefixes
    // the unsupported-device text for 0x3350, and the headset keeps 1.
    EXPECT_EQ(view().selectedLanguageSettingId(), 1);
    EXPECT_EQ(view().currentLanguageId(), 1);
    EXPECT_EQ(view().languageSettingStatus(),
              "Language setting failed. " +
                  UpdaterRecognitionError::unsupportedDevice(0x3350).description());
    EXPECT_EQ(headset().currentLanguage(), 1);
}

TEST_F(LanguageSettingTest, GoingHomeAbandonsAPendingChange) {
    reachLanguageList();
    view().selectLanguageSetting(4);
    view().returnHome();
    // The headset may still take the change; the screen learns nothing of it.
    ASSERT_TRUE(waitUntil([] { return !DeviceIOCoordinator::shared().isRunning(); }));
    drainMainQueue();
    EXPECT_EQ(view().currentScreen(), AppScreen::viewController);
    EXPECT_FALSE(view().isLanguageSettingApplying());
    // currentLanguageId is cleared on going home rather than left at 4.
    EXPECT_FALSE(view().currentLanguageId());
    EXPECT_EQ(view().languageSettingStatus(), "");
}

TEST_F(RootContainerTest, ConfirmingTheFirmwareLanguageSetsItFirst) {
    struct Case {
        const char* name;
        bool refused;
        std::optional<uint16_t> current;
        AppScreen screen;
        std::optional<QString> popup;
    };
    // sent and taken: the current language is unknown, the write succeeds and the headset moves to
    // 4. already spoken: the current language is 4, so no write is sent and the rejecting headset
    // keeps its 1 while the view takes 4. refused: the write fails, leaving the language list
    // under an updateFailed popup.
    const Case cases[] = {
        {"sent and taken", false, std::nullopt, AppScreen::firmwareUpdateView, std::nullopt},
        {"already spoken", true, 4, AppScreen::firmwareUpdateView, std::nullopt},
        {"refused", true, std::nullopt, AppScreen::languageSettingView, "updateFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        VirtualHeadsetConfig config = defaultHeadset();
        if (c.refused) config.rejectCommand = 0x04;
        replug(config);
        // No screen leads to the language selection; the confirmation starts from wherever.
        view().startFlow(HomeStartAction::languageSetting);
        const auto& languages = ProductLanguageConfigService::parLaneLanguages();
        // The German option: id 4, key German, shown as Deutsch, with the firmware image de.img.
        FirmwareLanguageSelectionOption german{4, "German", "Deutsch", {"German", "de.img", "1"}};
        FirmwareCheckResult result{vxE(), {}};
        result.device.languageProfile = DeviceLanguageProfile::parLane;
        view().applyCheckResult(result, FirmwareLanguageChoices{{german}, german, c.current},
                                LanguageSettingChoices{languages, languages[0], c.current});
        view().showCheckedDevice();
        view().confirmLanguageSelection();
        // Waits for either outcome: the update screen on success or a popup on failure.
        ASSERT_TRUE(waitUntil([&] {
            return view().currentScreen() == AppScreen::firmwareUpdateView || view().activePopup();
        }));
        EXPECT_EQ(view().currentScreen(), c.screen);
        std::optional<QString> popup;
        if (view().activePopup()) popup = view().activePopup()->kind();
        EXPECT_EQ(popup, c.popup);
        if (c.popup) {
            EXPECT_EQ(*view().activePopup(), UpdaterPopup::updateFailed("VX-A"));
            EXPECT_EQ(view().updateErrorMessage(),
                      UpdaterRecognitionError::unsupportedDevice(0x3350).description());
        } else {
            EXPECT_EQ(view().currentLanguageId(), 4);
            // The headset's own language stays 1 when no write was needed, and becomes 4 when one
            // was sent.
            EXPECT_EQ(headset().currentLanguage(), c.current ? 1 : 4);
        }
    }
    // Without a headset the confirmation only moves on.
    shutDown();
    view().confirmLanguageSelection();
    EXPECT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);
}

// MARK: self-update

constexpr char kSoftwareManifest[] = "HalvikVexUpdaterForMac:v1.3:Setup.pkg\n";

TEST_F(RootContainerTest, ANewerUpdaterIsOfferedOnceAndOnlyWithoutAnotherPopup) {
    // The manifest offers v1.3, which the popup reports as 1.3.0.
    server_.serve("Software", kSoftwareManifest);
    view().startAppUpdateCheck();
    view().startAppUpdateCheck();  // once per process
    ASSERT_TRUE(waitUntil([this] { return view().activePopup().has_value(); }));
    EXPECT_EQ(*view().activePopup(), UpdaterPopup::appUpdateAvailable("1.3.0"));
    EXPECT_EQ(view().activePopupValue().toMap().value("hasSecondary"), true);
    // Only one request for the software manifest, despite the two starts.
    EXPECT_EQ(server_.targets(), QList<QByteArray>{"/halvikbluetoothmanager/Software"});

    // Cancel ends the application.
    view().popupSecondaryAction();
    EXPECT_EQ(terminations_, 1);

    shutDown();
    // With the updateFailed popup already up, the newer updater is still found and recorded. It is
    // not shown, and the existing popup stays.
    view().startFirmwareUpdate();  // no headset: a popup is up
    view().startAppUpdateCheck();
    ASSERT_TRUE(waitUntil([this] { return view().availableAppUpdate().has_value(); }));
    drainMainQueue();
    EXPECT_EQ(view().activePopup(), UpdaterPopup::updateFailed("Vex"));
    EXPECT_EQ(view().availableAppUpdate()->version, "1.3.0");
}

TEST_F(RootContainerTest, AFailedUpdaterCheckIsOnlyWrittenOut) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        QString linePrefix;
    };
    // A 404 and a manifest with no entry for this product each write one line and show no popup.
    // The check still counts as started.
    const Case cases[] = {
        {"server error", [this] { server_.serve("Software", "", 404); },
         "App update service error: Software update server error: 404"},
        {"no offer for this updater", [this] { server_.serve("Software", "OtherUpdater:9:x\n"); },
         "App update service error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shutDown();
        lines_.clear();
        c.breakIt();
        view().startAppUpdateCheck();
        ASSERT_TRUE(waitUntil([this] { return !lines_.isEmpty(); }));
        ASSERT_EQ(lines_.size(), 1);
        // Only the prefix is fixed; the rest of the line carries the underlying reason.
        EXPECT_TRUE(lines_[0].startsWith(c.linePrefix)) << lines_[0].toStdString();
        EXPECT_FALSE(view().activePopup());
        EXPECT_TRUE(view().appUpdateCheckStarted());
    }

    // A transport failure.
    shutDown();
    lines_.clear();
    QUrl base;
    {
        // A port freed by destroying its server gives a URL that nothing answers.
        LoopbackHttpServer gone;
        ASSERT_TRUE(gone.listen());
        base = gone.baseUrl();
    }
    RootContainerEnvironment offline = environment();
    // The view is rebuilt on its own update service aimed at that URL, with current version 1.0
    // and the fixture's download folder.
    offline.appUpdateService = std::make_shared<AppUpdateService>(
        base, http_, QStringLiteral("1.0"), QString::fromLatin1(AppUpdateService::kProductName),
        downloads_.path());
    view_ = std::make_unique<RootContainerView>(offline);
    view().startAppUpdateCheck();
    ASSERT_TRUE(waitUntil([this] { return !lines_.isEmpty(); }));
    EXPECT_TRUE(lines_[0].startsWith("App update URL error: ")) << lines_[0].toStdString();
    // A transport failure writes the URL-error line, and some reason must follow the prefix.
    EXPECT_GT(lines_[0].size(), QStringLiteral("App update URL error: ").size());
}

TEST_F(RootContainerTest, ACancelledUpdaterCheckStartsAgainAfterAPause) {
    // The software request is held unanswered, so the check is still in flight when it is
    // cancelled.
    server_.hold("Software");
    view().startAppUpdateCheck();
    ASSERT_TRUE(waitUntil([this] { return server_.targets().size() == 1; }));
    // The offer is served only now, so only the request made after the cancel receives it.
    server_.serve("Software", kSoftwareManifest);
    view().cancelAppUpdateCheck();
    ASSERT_TRUE(waitUntil([this] { return view().activePopup().has_value(); }));
    EXPECT_EQ(view().activePopup()->kind(), "appUpdateAvailable");
    // The cancelled check restarts after one 300 ms pause and asks a second time, and the cancel
    // itself writes no line.
    EXPECT_EQ(viewClock_.sleeps(), std::vector<std::chrono::milliseconds>{300ms});
    EXPECT_EQ(server_.targets().size(), 2);
    EXPECT_TRUE(lines_.isEmpty());
}

// A build without self-update (-DHALVIK_SELF_UPDATE=OFF) gives the window no service: the
// start's check asks nothing, even with a newer updater on offer.
TEST_F(RootContainerTest, WithoutTheSelfUpdateServiceTheUpdaterIsNeverAskedFor) {
    server_.serve("Software", kSoftwareManifest);
    RootContainerEnvironment distribution = environment();
    // The environment carries no update service, so the view has nothing to ask the updater's
    // manifest with.
    distribution.appUpdateService = nullptr;
    view_ = std::make_unique<RootContainerView>(std::move(distribution));
    view().startAppUpdateCheck();
    check();  // the firmware check's request follows the start's on the same client
    EXPECT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);
    ASSERT_FALSE(server_.targets().isEmpty());
    // Requests were made, but none went to the software manifest.
    for (const QByteArray& target : server_.targets()) {
        EXPECT_FALSE(target.endsWith("Software")) << target.toStdString();
    }
    EXPECT_FALSE(view().activePopup());
    EXPECT_TRUE(lines_.isEmpty());
}

class InstallerDownloadTest : public RootContainerTest {
  protected:
    // Serves a newer updater and waits until its offer popup is up.
    void offer() {
        server_.serve("Software", kSoftwareManifest);
        view().startAppUpdateCheck();
        ASSERT_TRUE(waitUntil([this] { return view().activePopup().has_value(); }));
    }
    qsizetype installerRequests() const {
        // Counts the requests for the installer file among everything the server received.
        return server_.targets().count("/halvikbluetoothmanager/Setup.pkg");
    }
};

// The saved installer's place stays on show until the person closes it; Open Folder shows the
// folder as often as asked (a file manager that cannot be opened takes nothing away).
TEST_F(InstallerDownloadTest, ThePopupSaysWhereTheInstallerIsAndTheApplicationEndsOnClose) {
    server_.serve("Setup.pkg", "installer");
    offer();
    view().popupPrimaryAction();  // Next
    EXPECT_TRUE(view().isAppUpdateDownloadInProgress());
    // The installer is saved under its manifest name in the fixture's download folder.
    const QString saved = QDir(downloads_.path()).filePath("Setup.pkg");
    ASSERT_TRUE(waitUntil([this] {
        return view().activePopup() && view().activePopup()->kind() == "appUpdateSaved";
    }));
    EXPECT_EQ(*view().activePopup(), UpdaterPopup::appUpdateSaved(saved));
    EXPECT_EQ(view().activePopupValue().toMap().value("path"), saved);
    EXPECT_FALSE(view().isAppUpdateDownloadInProgress());
    // Nothing is revealed until Open Folder is pressed.
    EXPECT_TRUE(revealed_.isEmpty());

    view().popupSecondaryAction();  // Open Folder
    // Each press reveals the same path again, the popup stays, and the application keeps running.
    view().popupSecondaryAction();
    EXPECT_EQ(revealed_, (QStringList{saved, saved}));
    EXPECT_EQ(view().activePopup(), UpdaterPopup::appUpdateSaved(saved));
    drainMainQueue();
    EXPECT_EQ(terminations_, 0);

    view().popupPrimaryAction();  // Close
    EXPECT_EQ(terminations_, 1);
}

TEST_F(InstallerDownloadTest, ASecondPressWhileDownloadingDoesNothing) {
    // Holding the installer keeps the first download in progress while the repeated requests
    // arrive.
    server_.hold("Setup.pkg");
    offer();
    view().popupPrimaryAction();
    // A second Next and a direct start both do nothing while the first download runs.
    view().popupPrimaryAction();
    view().startAppUpdateDownload();
    ASSERT_TRUE(waitUntil([this] { return installerRequests() > 0; }));
    drainMainQueue();
    // After draining, still exactly one installer request.
    EXPECT_EQ(installerRequests(), 1);
    EXPECT_TRUE(view().isAppUpdateDownloadInProgress());
    // Going home leaves the download alone.
    view().returnHome();
    EXPECT_TRUE(view().isAppUpdateDownloadInProgress());
}

TEST_F(InstallerDownloadTest, AFailedDownloadOffersToTryAgainOrToEnd) {
    server_.serve("Setup.pkg", "", 404);
    offer();
    QSignalSpy progress(&view(), &RootContainerView::appUpdateChanged);
    view().popupPrimaryAction();
    ASSERT_TRUE(waitUntil([this] { return !view().isAppUpdateDownloadInProgress(); }));
    EXPECT_EQ(*view().activePopup(), UpdaterPopup::appUpdateDownloadFailed());
    // Two progress notifications for the one failed attempt, and the failure popup replaces the
    // offer.
    EXPECT_EQ(progress.count(), 2);

    view().popupPrimaryAction();  // Try again
    EXPECT_TRUE(view().isAppUpdateDownloadInProgress());
    ASSERT_TRUE(waitUntil([this] { return !view().isAppUpdateDownloadInProgress(); }));
    // Try again makes a second installer request, and the application stays open after it ends.
    EXPECT_EQ(installerRequests(), 2);
    EXPECT_EQ(terminations_, 0);

    view().popupSecondaryAction();  // Cancel
    EXPECT_EQ(terminations_, 1);
    // Cancel ends the application without revealing any folder.
    EXPECT_TRUE(revealed_.isEmpty());
}

}  // namespace
}  // namespace root_container_test
