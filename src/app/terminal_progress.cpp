#include "terminal_progress.h"

#include <algorithm>
#include <string>

#include <unistd.h>

#include "device_console.h"

namespace {

int percentOf(TransferProgress progress) {
    if (progress.total <= 0) return -1;
    const qint64 done = std::clamp<qint64>(progress.done, 0, progress.total);
    return static_cast<int>(done * 100 / progress.total);
}

std::string megabytes(qint64 bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress(FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

TerminalProgress::~TerminalProgress() {
    // Cut short by a failure: the error goes on a line of its own.
    endLine();
    if (deviceTextHeld_) device_console_redirect(nullptr, nullptr);
    if (discard_) std::fclose(discard_);
}

bool TerminalProgress::standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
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

void TerminalProgress::draw(const std::string& line) {
    // "\r" and erase to the end of the line: a shorter line leaves nothing of a longer one.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    lineOpen_ = true;
}

void TerminalProgress::endLine() {
    if (!lineOpen_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    lineOpen_ = false;
}

TransferProgressHandler TerminalProgress::downloadHandler() {
    if (!enabled_) return {};
    return [this](TransferProgress progress) { draw(downloadLine(progress)); };
}

TransferProgressHandler TerminalProgress::installHandler() {
    if (!enabled_) return {};
    return [this](TransferProgress progress) {
        draw(installLine(progress));
        // What follows the last block is not counted: say what it is.
        if (progress.total > 0 && progress.done >= progress.total) {
            endLine();
            std::fputs("  Applying the firmware, waiting for the headset to restart...\n", out_);
            std::fflush(out_);
        }
    };
}

void TerminalProgress::startInstall() {
    if (!enabled_) return;
    endLine();
    if (!deviceTextHeld_) {
        if (!discard_) discard_ = std::fopen("/dev/null", "w");
        if (discard_) {
            device_console_redirect(discard_, nullptr);
            deviceTextHeld_ = true;
        }
    }
}

void TerminalProgress::finishInstall() {
    if (deviceTextHeld_) {
        device_console_redirect(nullptr, nullptr);
        deviceTextHeld_ = false;
    }
    endLine();
}
