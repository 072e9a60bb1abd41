// The screens of the updater's single window, in their fixed order, and the one table that says
// everything the window knows about each: what its chrome does there (bottom button, close,
// logo), the QML file that shows it, where the keyboard starts, what a screen reader hears when
// it appears, what a stop request from outside does, and what its bottom button does. Every
// consumer reads its field from the screen's entry; none switches on the screen.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <span>

class RootContainerView;

namespace HalvikUi {
Q_NAMESPACE

enum class AppScreen {
    viewController = 0,  // home
    recognitionInfoView,
    failconnectView,
    loadingView,
    languageSettingView,
    languageSelectionView,
    firmwareUpdateView,
    alreadyFirmwareView,
    firmwareDownloadView,
    firmwareInstallingView,
    firmwareUpdateFailedView,
    finishView,
};
Q_ENUM_NS(AppScreen)

// What the person started from the home screen.
enum class HomeStartAction { languageSetting = 0, firmwareUpdate = 1 };
Q_ENUM_NS(HomeStartAction)

enum class BottomActionType { start, next, done, ok };
Q_ENUM_NS(BottomActionType)

// Where the keyboard starts when a screen appears (without a popup): on the chrome's bottom
// button, on the screen's own main action (its Next), or nowhere on the screen (the content
// holds it, so that no key reaches a screen that is gone).
enum class ScreenFocus { bottomButton, screenMainAction, content };
Q_ENUM_NS(ScreenFocus)

}  // namespace HalvikUi

using HalvikUi::AppScreen;
using HalvikUi::BottomActionType;
using HalvikUi::HomeStartAction;
using HalvikUi::ScreenFocus;

struct ScreenTraits {
    std::optional<BottomActionType> bottomAction;
    bool closeAllowed = false;
    bool logoReturnsHome = false;
};

// What a stop request from outside (SIGTERM at logout) does while a screen is on show
// (window_stop.h): end at once, drop the download in flight, or let an installation that
// reached the headset run to its end.
enum class ScreenStop { closesAtOnce, dropsDownload, waitsForInstallation };

struct ScreenEntry {
    AppScreen screen;
    ScreenTraits traits;
    // The screen lays its own bottom button, bound to the same action, over its background;
    // the chrome draws none there.
    bool ownBottomButton = false;
    // The QML file under qrc:/halvik/qml/ that binds the screen's view to the controller.
    const char* view = nullptr;
    ScreenFocus focus = ScreenFocus::content;
    ScreenStop stop = ScreenStop::closesAtOnce;
    // What a screen reader hears when the screen appears, in the current language.
    QString (*announcement)(const RootContainerView& root) = nullptr;
    // The bottom button's action, and the screen's own Next; null: the button does nothing.
    void (*action)(RootContainerView& root) = nullptr;

    // The bottom button the chrome draws on this screen, if any.
    constexpr std::optional<BottomActionType> chromeBottomAction() const {
        return ownBottomButton ? std::nullopt : traits.bottomAction;
    }
};

// Every screen's entry, in the order of AppScreen: entry i is the screen whose value is i.
std::span<const ScreenEntry> screenEntries();
const ScreenEntry& screenEntry(AppScreen screen);

inline ScreenTraits screenTraits(AppScreen screen) {
    return screenEntry(screen).traits;
}

// The case name ("loadingView"), for logs and test output.
QString appScreenName(AppScreen screen);

// The label of a bottom button: "Start", "Next", "Done", "OK".
QString bottomActionTitle(BottomActionType type);
// The case name, as QML and logs spell it ("start", "next", "done", "ok").
QString bottomActionName(BottomActionType type);
