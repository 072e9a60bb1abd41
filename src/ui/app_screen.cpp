/*
 * Holds the table that describes every application screen: its bottom button and leave rules, its
 * QML view, where keyboard focus starts, what stopping it means, the text a screen reader
 * announces and what its bottom action does. screenEntry finds an entry by using the AppScreen
 * value as the table index, so compile-time checks hold the table in enum order and keep focus
 * consistent with the bottom button. The remaining functions turn a button type into its shown
 * title or its lower-case name, and a screen into its enum key name.
 */
#include "ui/app_screen.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <array>

#include "ui/root_container_view.h"
#include "ui/screen_announcement.h"

namespace {

// The announcements say what the screen itself says first, in the view's own words: each text
// is looked up under the view's translation context, so it has one translation. A screen reader
// reads the view's line breaks as spaces.
QString oneLine(QString text) {
    // E.g. "connect it to\nyour PC" becomes "connect it to your PC".
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString joined(const QString& first, const QString& second) {
    // An empty second part leaves the first alone, with no trailing space.
    return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
}

void startFirmwareUpdateFlow(RootContainerView& root) {
    // Both the Start button and home's action begin the firmware update flow.
    root.startFlow(HomeStartAction::firmwareUpdate);
}

// Next on the connection instructions and the connection failure: look again, with a new
// loading identity.
void lookForHeadsetAgain(RootContainerView& root) {
    // Device state is reset before the screen changes, so the loading screen does not start from
    // the previous attempt's state.
    root.resetDeviceState();
    root.setScreen(AppScreen::loadingView);
}

void returnHome(RootContainerView& root) {
    // Shared by the screens whose bottom action only leads home.
    root.returnHome();
}

using B = BottomActionType;
// Close allowed and the logo leading home go together on every screen.
constexpr ScreenTraits kLeavable(std::optional<B> bottom) {
    // Both flags are set to true, so the screen can be closed and its logo leads home.
    return {bottom, true, true};
}
// A held screen has no bottom action, cannot be closed and its logo does not lead home; it is left
// only by the flow itself.
constexpr ScreenTraits kHeld{std::nullopt, false, false};

// Entry i must describe the screen whose AppScreen value is i, because screenEntry indexes the
// table directly. Entries with no .action have nothing for a bottom action to do.
constexpr std::array kScreens{
    ScreenEntry{
        .screen = AppScreen::viewController,
        .traits = kLeavable(B::start),
        .view = "HomeScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView&) {
                // The context string must be the one the view uses, so the announcement shares the
                // view's translation.
                return oneLine(QCoreApplication::translate("Main", "Halvik Updater"));
            },
        .action = startFirmwareUpdateFlow,
    },
    ScreenEntry{
        .screen = AppScreen::recognitionInfoView,
        .traits = kLeavable(B::next),
        .view = "RecognitionInfoScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView&) {
                // The line break matches the view's text, so the lookup hits the same translation;
                // oneLine then removes it.
                return oneLine(QCoreApplication::translate(
                    "RecognitionInfoView",
                    "Power off the Halvik Device and connect it to\nyour PC using a "
                    "standard USB cable."));
            },
        .action = lookForHeadsetAgain,
    },
    ScreenEntry{
        .screen = AppScreen::failconnectView,
        .traits = kLeavable(B::next),
        .view = "FailConnectionScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView& root) {
                // The connection problem, when there is one, is read after the fixed sentence;
                // when it is empty only the sentence is read.
                return joined(oneLine(QCoreApplication::translate(
                                  "FailConnectionView",
                                  "Connection Failure. Ensure the Halvik Device is\npowered off "
                                  "and properly connected to the PC.")),
                              root.connectionProblem());
            },
        .action = lookForHeadsetAgain,
    },
    ScreenEntry{
        .screen = AppScreen::loadingView,
        .traits = kHeld,
        .view = "LoadingScreen.qml",
        .announcement =
            [](const RootContainerView&) {
                // The loading screen gives no focus of its own here and has no action.
                return oneLine(QCoreApplication::translate("LoadingView", "Please wait a moment."));
            },
    },
    ScreenEntry{
        .screen = AppScreen::languageSettingView,
        .traits = kLeavable(B::done),
        .view = "LanguageSettingScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView&) {
                // The bottom action is Done, and pressing it is ignored while a language change is
                // still being applied.
                return oneLine(
                    QCoreApplication::translate("LanguageSettingView", "Language Settings"));
            },
        .action =
            [](RootContainerView& root) {
                // Done waits for a language change that is being sent.
                if (!root.isLanguageSettingApplying()) root.returnHome();
            },
    },
    ScreenEntry{
        .screen = AppScreen::languageSelectionView,
        .traits = kLeavable(B::next),
        .ownBottomButton = true,
        .view = "LanguageSelectionScreen.qml",
        .focus = ScreenFocus::screenMainAction,
        .announcement =
            [](const RootContainerView& root) {
                // The placeholder stays in the looked-up text, and the name is filled in only
                // after translation.
                return oneLine(QCoreApplication::translate("LanguageSelectionView",
                                                           "Select language for the %1."))
                    .arg(root.displayName());
            },
        .action = [](RootContainerView& root) { root.confirmLanguageSelection(); },
    },
    ScreenEntry{
        .screen = AppScreen::firmwareUpdateView,
        .traits = kLeavable(B::next),
        .ownBottomButton = true,
        .view = "FirmwareUpdateScreen.qml",
        .focus = ScreenFocus::screenMainAction,
        .announcement =
            [](const RootContainerView& root) {
                // The update screen's text depends on the versions and on whether the new one is
                // older, so a shared helper builds it.
                return updateScreenAnnouncement(root.displayName(), root.deviceCurrentVersion(),
                                                root.newVersion(), root.isNewVersionOlder());
            },
        .action = [](RootContainerView& root) { root.nextOnUpdateScreen(); },
    },
    ScreenEntry{
        .screen = AppScreen::alreadyFirmwareView,
        .traits = kLeavable(B::ok),
        .view = "AlreadyFirmwareScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView& root) {
                // The device name fills the first sentence before the two sentences are joined.
                return joined(oneLine(QCoreApplication::translate("AlreadyFirmwareView",
                                                                  "The %1 is already up to date."))
                                  .arg(root.displayName()),
                              oneLine(QCoreApplication::translate("AlreadyFirmwareView",
                                                                  "No update is required.")));
            },
        .action = returnHome,
    },
    ScreenEntry{
        .screen = AppScreen::firmwareDownloadView,
        .traits = kHeld,
        .view = "FirmwareDownloadScreen.qml",
        .focus = ScreenFocus::screenMainAction,
        .stop = ScreenStop::dropsDownload,
        .announcement =
            [](const RootContainerView&) {
                // Stopping this screen drops the download; it is held, so it offers no bottom
                // action.
                return oneLine(
                    QCoreApplication::translate("FirmwareProgressView", "Downloading Firmware"));
            },
    },
    ScreenEntry{
        .screen = AppScreen::firmwareInstallingView,
        .traits = kHeld,
        .view = "FirmwareInstallingScreen.qml",
        .focus = ScreenFocus::screenMainAction,
        .stop = ScreenStop::waitsForInstallation,
        .announcement = [](const RootContainerView&) { return installingScreenAnnouncement(); },
    },
    ScreenEntry{
        .screen = AppScreen::firmwareUpdateFailedView,
        .traits = kLeavable(B::ok),
        .view = "FirmwareUpdateFailedScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView& root) {
                // An empty error message falls back to the generic failure sentence.
                const QString message = root.updateErrorMessage();
                return joined(oneLine(QCoreApplication::translate("FirmwareUpdateFailedView",
                                                                  "Update Failed")),
                              message.isEmpty()
                                  ? oneLine(QCoreApplication::translate("FirmwareUpdateFailedView",
                                                                        "Firmware update failed."))
                                  : message);
            },
        .action = returnHome,
    },
    ScreenEntry{
        .screen = AppScreen::finishView,
        .traits = kLeavable(B::ok),
        .view = "FinishScreen.qml",
        .focus = ScreenFocus::bottomButton,
        .announcement =
            [](const RootContainerView& root) {
                // The finish text is built from the version finishVersion returns.
                return finishScreenAnnouncement(root.finishVersion());
            },
        .action = returnHome,
    },
};

// Walks the table and stops at the first entry out of place, e.g. entry 3 must be loadingView,
// whose value is 3.
constexpr bool inScreenOrder() {
    for (size_t i = 0; i < kScreens.size(); ++i) {
        if (static_cast<size_t>(kScreens[i].screen) != i) return false;
    }
    return true;
}
// Fails the build when an entry is added or moved out of enum order.
static_assert(inScreenOrder(), "entry i of the screen table is the screen whose value is i");

// The chrome's bottom button is where the keyboard starts exactly where the chrome draws one;
// a screen with a Next of its own starts there. (Screens without a button start on their own
// control, the progress bar, so that a screen reader has something to present.)
constexpr bool focusFollowsBottomButton() {
    // A screen with a chrome bottom button must start focus there, and one without must start
    // elsewhere; a screen with its own bottom button must start on its main action.
    for (const ScreenEntry& entry : kScreens) {
        const bool chromeButton = entry.chromeBottomAction().has_value();
        if (chromeButton != (entry.focus == ScreenFocus::bottomButton)) return false;
        if (entry.ownBottomButton && entry.focus != ScreenFocus::screenMainAction) return false;
    }
    return true;
}
static_assert(focusFollowsBottomButton(), "the keyboard starts on the screen's bottom button");

}  // namespace

std::span<const ScreenEntry> screenEntries() {
    return kScreens;
}

const ScreenEntry& screenEntry(AppScreen screen) {
    // An out-of-range value gets the first entry, the home screen, rather than reading past the
    // table.
    const auto index = static_cast<size_t>(screen);
    // A screen without an entry is caught by the table's test; until then it behaves as home.
    return index < kScreens.size() ? kScreens[index] : kScreens.front();
}

QString bottomActionTitle(BottomActionType type) {
    // Every enumerator returns inside the switch; the empty string after it is only reached by a
    // value outside the enum.
    switch (type) {
        case BottomActionType::start:
            return QStringLiteral("Start");
        case BottomActionType::next:
            return QStringLiteral("Next");
        case BottomActionType::done:
            return QStringLiteral("Done");
        case BottomActionType::ok:
            return QStringLiteral("OK");
    }
    return {};
}

// Gives a lower-case name for the button, separate from its shown title.
QString bottomActionName(BottomActionType type) {
    switch (type) {
        case BottomActionType::start:
            return QStringLiteral("start");
        case BottomActionType::next:
            return QStringLiteral("next");
        case BottomActionType::done:
            return QStringLiteral("done");
        case BottomActionType::ok:
            return QStringLiteral("ok");
    }
    return {};
}

QString appScreenName(AppScreen screen) {
    // valueToKey returns null for a value with no key, which makes an empty string here.
    return QString::fromLatin1(
        QMetaEnum::fromType<AppScreen>().valueToKey(static_cast<int>(screen)));
}
