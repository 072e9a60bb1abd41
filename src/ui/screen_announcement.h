// The texts a screen reader hears as the update screens appear, where they say more than the
// screen's first line: the versions a sighted person reads on the update screen (and that the
// offered one is older), the warning of the installing screen, the version an update ended on.
// The screens' table (app_screen.cpp) gives them as those screens' announcements.
#pragma once

#include <QString>

// "The VX-A is ready for an update. Installed version 1.0.0, new version 1.1.0."
QString updateScreenAnnouncement(const QString& displayName, const QString& currentVersion,
                                 const QString& newVersion, bool newVersionIsOlder);
// "Updating Firmware. Do not unplug the headset."
QString installingScreenAnnouncement();
// "Update Complete. Current version 1.1.0."
QString finishScreenAnnouncement(const QString& installedVersion);

// "1.1.0 is older than the installed 2.0.0.": said on the update screen, and shown there.
QString olderFirmwareNote(const QString& newVersion, const QString& currentVersion);
