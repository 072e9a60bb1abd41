/*
 * Defines the two halvik.* categories and the switch that turns on their debug output.
 */
#include "app/logging_categories.h"

Q_LOGGING_CATEGORY(lcCli, "halvik.cli", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAppUpdate, "halvik.appupdate", QtInfoMsg)

void enableVerboseLogging(bool verbose) {
    if (verbose) QLoggingCategory::setFilterRules(QStringLiteral("halvik.*.debug=true"));
}
