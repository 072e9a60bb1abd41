// The application's icon, from its resources.
#pragma once

#include <QString>

// Sets the window icon of the application from `resourcePath` (an SVG or bitmap); returns
// false, leaving the platform's default, when it is missing or does not load.
bool applyApplicationIcon(
    const QString& resourcePath = QStringLiteral(":/halvik/icons/halvik-updater.svg"));
