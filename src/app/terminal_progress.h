// The progress of an update on a terminal: one line redrawn in place for the download (bytes
// received against the announced length) and one for the installation (the data blocks the
// headset acknowledged against those of the whole installation, every section included), the
// same figures the window shows. While it draws, the device link's own progress text, which
// counts each section from 0 again, is held back; anywhere but a terminal nothing changes.
#pragma once

#include <cstdio>

#include "transfer_progress.h"

class TerminalProgress {
  public:
    // Draws only when `enabled` (by default: standard output is a terminal).
    explicit TerminalProgress(FILE* out = stdout, bool enabled = standardOutputIsTerminal());
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    static bool standardOutputIsTerminal();
    bool enabled() const { return enabled_; }

    // Handlers that draw the line (empty when not enabled).
    TransferProgressHandler downloadHandler();
    TransferProgressHandler installHandler();
    // Ends the download's line; holds the device link's progress text back until
    // finishInstall().
    void startInstall();
    // Ends the installation's line and lets the device link's text through again.
    void finishInstall();

    // "  Downloading  42%  (1.2 of 2.9 MB)", "  Installing   37%  (45 of 120 blocks)".
    static std::string downloadLine(TransferProgress progress);
    static std::string installLine(TransferProgress progress);

  private:
    void draw(const std::string& line);
    void endLine();

    FILE* out_;
    bool enabled_;
    bool lineOpen_ = false;
    bool deviceTextHeld_ = false;
    FILE* discard_ = nullptr;
};
