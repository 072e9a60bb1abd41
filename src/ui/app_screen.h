// The screens of the updater's single window, in their fixed order, and what the window's
// chrome does on each: which bottom button it draws, whether the close button may end the
// application and whether the logo leads home.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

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

}  // namespace HalvikUi

using HalvikUi::AppScreen;
using HalvikUi::BottomActionType;
using HalvikUi::HomeStartAction;

inline constexpr int kAppScreenCount = 12;

struct ScreenTraits {
    std::optional<BottomActionType> bottomAction;
    bool closeAllowed = false;
    bool logoReturnsHome = false;
};

ScreenTraits screenTraits(AppScreen screen);

// The case name ("loadingView"), for logs and test output.
QString appScreenName(AppScreen screen);

// The label of a bottom button: "Start", "Next", "Done", "OK".
QString bottomActionTitle(BottomActionType type);
// The case name, as QML and logs spell it ("start", "next", "done", "ok").
QString bottomActionName(BottomActionType type);
