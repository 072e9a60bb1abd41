/*
 * Builds the screen-reader sentences for the update, installing and finish screens from translated
 * templates in the ScreenAnnouncement context, passing every version through normalizedVersionText
 * before it is inserted. The update sentence takes the older-firmware note from olderFirmwareNote,
 * so the note has one wording wherever it appears.
 */
#include "ui/screen_announcement.h"

#include <QCoreApplication>

#include "ui/version_text.h"

QString olderFirmwareNote(const QString& newVersion, const QString& currentVersion) {
    //: %1 is the offered firmware version, %2 the version the headset runs
    return QCoreApplication::translate("ScreenAnnouncement", "%1 is older than the installed %2.")
        .arg(normalizedVersionText(newVersion), normalizedVersionText(currentVersion));
}

// The multi-argument arg fills %1 to %3 in one pass, so a name or version that itself contains
// "%2" is not substituted a second time.
QString updateScreenAnnouncement(const QString& displayName, const QString& currentVersion,
                                 const QString& newVersion, bool newVersionIsOlder) {
    //: %1 is the headset's name, %2 and %3 firmware versions
    QString text = QCoreApplication::translate(
                       "ScreenAnnouncement",
                       "The %1 is ready for an update. Installed version %2, new version %3.")
                       .arg(displayName, normalizedVersionText(currentVersion),
                            normalizedVersionText(newVersion));
    // The note follows after one space as a second sentence; whether it is added rests on the
    // caller's flag, as the two versions are not compared here.
    if (newVersionIsOlder) text += QLatin1Char(' ') + olderFirmwareNote(newVersion, currentVersion);
    return text;
}

QString installingScreenAnnouncement() {
    return QCoreApplication::translate("ScreenAnnouncement",
                                       "Updating Firmware. Do not unplug the headset.");
}

QString finishScreenAnnouncement(const QString& installedVersion) {
    //: %1 is the firmware version now installed
    return QCoreApplication::translate("ScreenAnnouncement", "Update Complete. Current version %1.")
        .arg(normalizedVersionText(installedVersion));
}
