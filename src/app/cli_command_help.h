// What `halvik-updater-cli COMMAND --help` prints: the command's usage, what it does, its
// options and an example. The general --help gives the overview, --help-simulate the virtual
// headset's knobs.
#pragma once

#include <QString>

// The command's help text, or an empty text for a word that names no command.
QString cliCommandHelp(const QString& command);

// The virtual headset's description and knobs, for --help-simulate.
QString cliSimulateHelp();
