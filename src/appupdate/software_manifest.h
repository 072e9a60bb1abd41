// The software manifest: the plain-text file "Software" on the firmware server that names
// the newest updater for each product key.
//
//   KEY:VERSION:FILE   a version line; leading v/V of VERSION dropped, fields after FILE ignored
//   KEY:SUFFIX         a build suffix line; so is KEY:SUFFIX: (an empty third field)
//
// Keys match ignoring case; other products' lines are skipped. Later lines of a kind replace
// earlier ones, in any order. The offered version is VERSION.SUFFIX, an absent or empty
// suffix counting as 0.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct SoftwareManifestEntry {
    QString version;   // the offered version, suffix included: 1.3.5
    QString fileName;  // the installer's file field, trimmed, otherwise as written

    bool operator==(const SoftwareManifestEntry&) const = default;
};

// The entry for `productName` in the decoded text (decodeManifestText); nothing when the manifest
// has no version line for it.
std::optional<SoftwareManifestEntry> parseSoftwareManifest(const QString& text,
                                                           const QString& productName);
