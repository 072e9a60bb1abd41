// --all: one command run on every connected headset at once, each in a process of its own
// (update, or flash of one product's image), as a repair shop's bench needs it. Each child is
// the tool itself told its headset with --device (serial number, else port path, else node),
// so it keeps to that headset through its restarts and holds its lock; the parent shows one
// line of progress per headset, passes stop signals on to every child and ends with a table.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a child run tells its parent, through the file HALVIK_CLI_RECORD names.
struct CliRecord {
    QString before;  // the version read before the installation
    QString after;   // the version verified after it
    QString error;   // the error line's text, for a failure
};
// The record of this process's command, filled in as it runs.
CliRecord& cliRecord();
// Writes the record when this process runs for a parent's --all.
void writeCliRecord(int exitCode);

struct AllHeadsetsRun {
    // Options every child takes as well (--simulate ..., --virtual-time, -v).
    QStringList globalArguments;
    // The command and its own arguments ("flash", FILE, "--expect-version", V).
    QStringList commandArguments;
    // Only the headsets of this product (flash: the image's product).
    std::optional<uint16_t> product;
    bool json = false;
};

// Runs the children on the event loop of the running QCoreApplication and returns the tool's
// exit code: 0 when every headset verified, 1 when one failed, 128 + the signal's number when
// a stop signal came.
int runOnAllHeadsets(const AllHeadsetsRun& run);
