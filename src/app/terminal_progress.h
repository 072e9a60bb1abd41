// The progress of an update as the command-line tool shows it: the download (bytes received
// against the announced length) and the installation (the data blocks the headset
// acknowledged against those of the whole installation, every section included), the same
// figures the window shows and named the same wherever they go. On a terminal each is one
// line redrawn in place; anywhere else (a file, a pipe, a log) one plain line per 10 % step,
// with no control characters.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "device/console_progress.h"
#include "services/transfer_progress.h"

class TerminalProgress {
  public:
    using Style = ConsoleProgress::Style;

    // By default: redrawn when `out` is a terminal, plain lines otherwise.
    explicit TerminalProgress(FILE* out = stdout);
    TerminalProgress(FILE* out, Style style);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    TransferProgressHandler downloadHandler();
    TransferProgressHandler installHandler();
    // Ends the download's line, before the installation starts.
    void startInstall();
    // Ends the installation's line.
    void finishInstall();
    // Says that the version reads after the restart begin.
    std::function<void()> verifyingHandler();

    // "  Downloading  42%  (1.2 of 2.9 MB)", "  Installing   37%  (45 of 120 blocks)".
    static std::string downloadLine(TransferProgress progress);
    static std::string installLine(TransferProgress progress);
    // What follows the last block, which no figure counts.
    static constexpr char kApplyingLine[] =
        "  Applying the firmware, waiting for the headset to restart...\n";
    static constexpr char kVerifyingLine[] = "  Reading the installed version back...\n";

  private:
    // Shows `line` for `percent` (-1: not known); in lines style only at a new 10 % step.
    void show(const std::string& line, int percent);
    void endLine();

    FILE* out_;
    Style style_;
    bool lineOpen_ = false;
    int shownStep_ = -1;  // lines style: the last 10 % step printed in this phase
    bool applying_ = false;
};
