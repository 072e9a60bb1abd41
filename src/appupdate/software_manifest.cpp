/*
 * Scans the manifest records for one product's lines, keeping the last version line and the last
 * suffix line seen, then joins the two into the offered version.
 */
#include "appupdate/software_manifest.h"

#include <QStringList>

#include "firmware/manifest_text.h"

std::optional<SoftwareManifestEntry> parseSoftwareManifest(const QString& text,
                                                           const QString& productName) {
    std::optional<QString> version;
    QString fileName;
    QString suffix;

    for (const QStringList& fields : manifestRecords(text)) {
        if (fields.size() < 2) continue;
        if (fields[0].compare(productName, Qt::CaseInsensitive) != 0) continue;

        if (fields.size() == 2 || fields[2].isEmpty()) {
            suffix = fields[1];
        } else {
            version = withoutLeadingV(fields[1]);
            fileName = fields[2];
        }
    }

    if (!version) return std::nullopt;
    // Example: "KEY:v1.3:Setup.pkg" with "KEY:5" gives "1.3.5"; with no suffix line it gives
    // "1.3.0".
    const QString buildSuffix = suffix.isEmpty() ? QStringLiteral("0") : suffix;
    return SoftwareManifestEntry{*version + u'.' + buildSuffix, fileName};
}
