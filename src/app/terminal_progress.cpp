/*
 * Formats download and installation progress and writes it to a stream, redrawn in place on a
 * terminal or, in lines style, only at each new 10 % step. The returned handlers capture this
 * object, so it must outlive them. endLine closes an open line and resets the step. The install
 * handler switches once to the applying message when the last block is acknowledged.
 */
#include "app/terminal_progress.h"

#include <algorithm>

#include <unistd.h>

namespace {

int percentOf(TransferProgress progress) {
    // An unknown or zero total gives -1, which callers treat as not known.
    if (progress.total <= 0) return -1;
    // The count is clamped, so more done than the total still shows 100, e.g. 130 of 120 blocks.
    const qint64 done = std::clamp<qint64>(progress.done, 0, progress.total);
    return static_cast<int>(done * 100 / progress.total);
}

std::string megabytes(qint64 bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress(FILE* out)
    : TerminalProgress(out, ConsoleProgress::styleFor(::fileno(out))) {}

TerminalProgress::TerminalProgress(FILE* out, Style style) : out_(out), style_(style) {}

TerminalProgress::~TerminalProgress() {
    // Cut short by a failure: the error goes on a line of its own.
    endLine();
}

std::string TerminalProgress::downloadLine(TransferProgress progress) {
    const int percent = percentOf(progress);
    if (percent < 0) return "  Downloading  " + megabytes(progress.done) + " MB";
    char text[96];
    std::snprintf(text, sizeof text, "  Downloading %3d%%  (%s of %s MB)", percent,
                  megabytes(progress.done).c_str(), megabytes(progress.total).c_str());
    return text;
}

std::string TerminalProgress::installLine(TransferProgress progress) {
    char text[96];
    std::snprintf(text, sizeof text, "  Installing  %3d%%  (%lld of %lld blocks)",
                  std::max(percentOf(progress), 0), static_cast<long long>(progress.done),
                  static_cast<long long>(progress.total));
    return text;
}

void TerminalProgress::show(const std::string& line, int percent) {
    if (style_ == Style::lines) {
        // A download of unknown length has no steps; its end is told by what follows.
        if (percent < 0 || percent / 10 <= shownStep_) return;
        shownStep_ = percent / 10;
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
        return;
    }
    // "\r" and erase to the end of the line: a shorter line leaves nothing of a longer one.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    lineOpen_ = true;
}

void TerminalProgress::endLine() {
    shownStep_ = -1;
    if (!lineOpen_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    lineOpen_ = false;
}

TransferProgressHandler TerminalProgress::downloadHandler() {
    return [this](TransferProgress progress) { show(downloadLine(progress), percentOf(progress)); };
}

TransferProgressHandler TerminalProgress::installHandler() {
    return [this](TransferProgress progress) {
        if (applying_) return;
        // An unknown total shows as 0 %, so lines style prints the 0 % step at most once.
        show(installLine(progress), std::max(percentOf(progress), 0));
        // Once done reaches the total, applying_ stays true and every later figure is ignored.
        if (progress.total > 0 && progress.done >= progress.total) {
            applying_ = true;
            endLine();
            std::fputs(kApplyingLine, out_);
            std::fflush(out_);
        }
    };
}

void TerminalProgress::startInstall() {
    endLine();
}

void TerminalProgress::finishInstall() {
    endLine();
}

std::function<void()> TerminalProgress::verifyingHandler() {
    return [this] {
        endLine();
        std::fputs(kVerifyingLine, out_);
        std::fflush(out_);
    };
}
