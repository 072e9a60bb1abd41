// The programs' own diagnostics, by category: QT_LOGGING_RULES chooses them
// ("halvik.*.debug=true"), and -v/--verbose turns on their debug messages. Only warnings and
// above show by default. They go to standard error, as all of Qt's messages do.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCli)        // halvik.cli: the command-line tool's steps
Q_DECLARE_LOGGING_CATEGORY(lcAppUpdate)  // halvik.appupdate: the window's self-update check

// With `verbose`, every halvik.* debug message shows; QT_LOGGING_RULES still has the last word.
void enableVerboseLogging(bool verbose);
