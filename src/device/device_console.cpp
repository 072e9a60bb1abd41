#include "device/device_console.h"

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <optional>
#include <string>

#include "device/console_progress.h"

namespace {

std::atomic<FILE*> g_progress{nullptr};
std::atomic<FILE*> g_problems{nullptr};
std::atomic<bool> g_at_line_start{true};
std::atomic<bool> g_progress_lines{false};
// One installation at a time prints progress; the lock keeps a late one from tearing it.
std::mutex g_progress_lock;
std::optional<ConsoleProgress> g_progress_line;

std::string format_piece(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string piece(static_cast<size_t>(length), '\0');
    std::vsnprintf(piece.data(), piece.size() + 1, format, args);
    return piece;
}

// Writes one piece at once and flushes it: progress is redrawn in place.
std::string write_piece(FILE* stream, const char* format, va_list args) {
    std::string piece = format_piece(format, args);
    std::fwrite(piece.data(), 1, piece.size(), stream);
    std::fflush(stream);
    return piece;
}

FILE* progress_stream() {
    FILE* stream = g_progress.load();
    return stream ? stream : stdout;
}

// A piece of the progress line; flushed unless it only redraws what the line shows already.
void write_progress(const std::string& text, bool changed) {
    if (text.empty()) return;
    FILE* stream = progress_stream();
    std::fwrite(text.data(), 1, text.size(), stream);
    if (changed) std::fflush(stream);
    g_at_line_start.store(text.back() == '\n');
}

}  // namespace

void device_console_redirect(FILE* progress, FILE* problems) {
    g_progress.store(progress);
    g_problems.store(problems);
}

void device_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string piece = write_piece(progress_stream(), format, args);
    va_end(args);
    if (!piece.empty()) g_at_line_start.store(piece.back() == '\n');
}

bool device_console_at_line_start() {
    return g_at_line_start.load();
}

void hid_log(const char* format, ...) {
    // Whatever progress is still buffered goes out first, so the line keeps its place.
    std::fflush(progress_stream());
    FILE* stream = g_problems.load();
    va_list args;
    va_start(args, format);
    write_piece(stream ? stream : stderr, format, args);
    va_end(args);
}

void device_console_set_progress_lines(bool lines) {
    g_progress_lines.store(lines);
}

void device_progress_begin(const char* label) {
    const std::lock_guard guard(g_progress_lock);
    g_progress_line.emplace(
        g_progress_lines.load() ? ConsoleProgress::Style::lines : ConsoleProgress::Style::redraw,
        label);
    device_print("%s", g_progress_line->begin().c_str());
}

void device_progress_update(int percent) {
    const std::lock_guard guard(g_progress_lock);
    if (!g_progress_line) return;
    const int before = g_progress_line->shown();
    const std::string text = g_progress_line->update(percent);
    write_progress(text, g_progress_line->shown() != before);
}

void device_progress_end() {
    const std::lock_guard guard(g_progress_lock);
    if (!g_progress_line) return;
    write_progress(g_progress_line->end(), true);
    g_progress_line.reset();
}

void device_progress_flush() {
    std::fflush(progress_stream());
}
