#include "screen_announcement.h"

#include <QCoreApplication>

#include "version_text.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ScreenAnnouncement", text);
}

}  // namespace

QString olderFirmwareNote(const QString& newVersion, const QString& currentVersion) {
    //: %1 is the offered firmware version, %2 the version the headset runs
    return tr("%1 is older than the installed %2.")
        .arg(normalizedVersionText(newVersion), normalizedVersionText(currentVersion));
}

QString screenAnnouncement(AppScreen screen, const ScreenAnnouncementFacts& facts) {
    const QString current = normalizedVersionText(facts.currentVersion);
    switch (screen) {
        case AppScreen::viewController:
        case AppScreen::languageSettingView:
        case AppScreen::languageSelectionView:
        case AppScreen::firmwareUpdateFailedView:
            return {};
        case AppScreen::recognitionInfoView:
            return tr(
                "Power off the Halvik Device and connect it to your PC using a standard "
                "USB cable.");
        case AppScreen::failconnectView:
            return tr(
                "Connection Failure. Ensure the Halvik Device is powered off and properly "
                "connected to the PC.");
        case AppScreen::loadingView:
            return tr("Please wait a moment.");
        case AppScreen::firmwareUpdateView: {
            //: %1 is the headset's name, %2 and %3 firmware versions
            QString text =
                tr("The %1 is ready for an update. Installed version %2, new version "
                   "%3.")
                    .arg(facts.displayName, current, normalizedVersionText(facts.newVersion));
            if (facts.newVersionIsOlder)
                text +=
                    QLatin1Char(' ') + olderFirmwareNote(facts.newVersion, facts.currentVersion);
            return text;
        }
        case AppScreen::alreadyFirmwareView:
            //: %1 is the headset's name, %2 its firmware version
            return tr("The %1 is already up to date. Current version %2.")
                .arg(facts.displayName, displayVersion(facts.currentVersion));
        case AppScreen::firmwareDownloadView:
            return tr("Downloading Firmware.");
        case AppScreen::firmwareInstallingView:
            return tr("Updating Firmware. Do not unplug the headset.");
        case AppScreen::finishView:
            //: %1 is the firmware version now installed
            return tr("Update Complete. Current version %1.")
                .arg(normalizedVersionText(facts.finishVersion));
    }
    return {};
}
