#include "app_screen.h"

#include <QMetaEnum>

ScreenTraits screenTraits(AppScreen screen) {
    using B = BottomActionType;
    switch (screen) {
        case AppScreen::viewController:
            return {B::start, true, true};
        case AppScreen::recognitionInfoView:
            return {B::next, true, true};
        case AppScreen::failconnectView:
            return {B::next, true, true};
        case AppScreen::loadingView:
            return {std::nullopt, false, false};
        case AppScreen::languageSettingView:
            return {B::done, true, true};
        case AppScreen::languageSelectionView:
            return {B::next, true, true};
        case AppScreen::firmwareUpdateView:
            return {B::next, true, true};
        case AppScreen::alreadyFirmwareView:
            return {B::ok, true, true};
        case AppScreen::firmwareDownloadView:
            return {std::nullopt, false, false};
        case AppScreen::firmwareInstallingView:
            return {std::nullopt, false, false};
        case AppScreen::firmwareUpdateFailedView:
            return {B::ok, true, true};
        case AppScreen::finishView:
            return {B::ok, true, true};
    }
    return {};
}

QString bottomActionTitle(BottomActionType type) {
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
    return QString::fromLatin1(
        QMetaEnum::fromType<AppScreen>().valueToKey(static_cast<int>(screen)));
}
