#include "screen_announcement.h"

#include <QCoreApplication>

#include "version_text.h"

QString olderFirmwareNote(const QString& newVersion, const QString& currentVersion) {
    //: %1 is the offered firmware version, %2 the version the headset runs
    return QCoreApplication::translate("ScreenAnnouncement", "%1 is older than the installed %2.")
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
            return QCoreApplication::translate(
                "ScreenAnnouncement",
                "Power off the Halvik Device and connect it to your PC using a standard "
                "USB cable.");
        case AppScreen::failconnectView:
            return QCoreApplication::translate(
                "ScreenAnnouncement",
                "Connection Failure. Ensure the Halvik Device is powered off and properly "
                "connected to the PC.");
        case AppScreen::loadingView:
            return QCoreApplication::translate("ScreenAnnouncement", "Please wait a moment.");
        case AppScreen::firmwareUpdateView: {
            //: %1 is the headset's name, %2 and %3 firmware versions
            QString text =
                QCoreApplication::translate(
                    "ScreenAnnouncement",
                    "The %1 is ready for an update. Installed version %2, new version "
                    "%3.")
                    .arg(facts.displayName, current, normalizedVersionText(facts.newVersion));
            if (facts.newVersionIsOlder)
                text +=
                    QLatin1Char(' ') + olderFirmwareNote(facts.newVersion, facts.currentVersion);
            return text;
        }
        case AppScreen::alreadyFirmwareView:
            //: %1 is the headset's name, %2 its firmware version
            return QCoreApplication::translate("ScreenAnnouncement",
                                               "The %1 is already up to date. Current version %2.")
                .arg(facts.displayName, displayVersion(facts.currentVersion));
        case AppScreen::firmwareDownloadView:
            return QCoreApplication::translate("ScreenAnnouncement", "Downloading Firmware.");
        case AppScreen::firmwareInstallingView:
            return QCoreApplication::translate("ScreenAnnouncement",
                                               "Updating Firmware. Do not unplug the headset.");
        case AppScreen::finishView:
            //: %1 is the firmware version now installed
            return QCoreApplication::translate("ScreenAnnouncement",
                                               "Update Complete. Current version %1.")
                .arg(normalizedVersionText(facts.finishVersion));
    }
    return {};
}
