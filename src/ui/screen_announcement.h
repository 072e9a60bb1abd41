// What a screen reader is told as a screen appears, before the control that takes the focus:
// the screen's message in one sentence or two, with the figures a sighted person reads on it.
// Empty for screens whose focused control says enough (the home screen's Start).
#pragma once

#include <QString>

#include "app_screen.h"

// The values the announcements quote, as the screens show them.
struct ScreenAnnouncementFacts {
    QString displayName;     // "VX-A"
    QString currentVersion;  // the headset's version, as read
    QString newVersion;      // the offered firmware's version
    QString finishVersion;   // the version installed at the end of a run
    bool newVersionIsOlder = false;
};

QString screenAnnouncement(AppScreen screen, const ScreenAnnouncementFacts& facts);

// "1.1.0 is older than the installed 2.0.0.": said on the update screen, and shown there.
QString olderFirmwareNote(const QString& newVersion, const QString& currentVersion);
