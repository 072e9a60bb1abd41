/*
 * Turns firmware version text into the two forms the screens show: one cut down by hand, one from
 * FirmwareVersionUtils.
 */
#include "ui/version_text.h"

#include <QStringList>

#include "services/firmware_version_utils.h"

QString displayVersion(const QString& text) {
    QString version = text;
    const auto parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) version = parts.first();
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)) version.remove(0, 1);
    // Example: "v1.2 build 45/x" keeps "v1.2 build 45", drops the "v" to "1.2 build 45", then cuts
    // at "build" to "1.2".
    const auto build = version.indexOf(QLatin1String("build"), 0, Qt::CaseInsensitive);
    if (build >= 0) version = version.left(build).trimmed();
    return version.isEmpty() ? QStringLiteral("0.0") : version;
}

QString normalizedVersionText(const QString& text) {
    const QString normalized = FirmwareVersionUtils::normalizedVersion(text);
    return normalized.isEmpty() ? QStringLiteral("-") : normalized;
}
