/*
 * Builds progress text that the caller prints: begin, then update for each percentage, then end.
 * Each call returns the string instead of writing it, and shown_ tracks the last percentage
 * emitted.
 */
#include "device/console_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLineStep = 10;  // lines style: one line per this many percent

// "%3d%%": always four characters, so four backspaces take it back.
std::string padded(int percent) {
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    return text;
}

}  // namespace

ConsoleProgress::ConsoleProgress(Style style, std::string label)
    : style_(style), label_(std::move(label)) {}

std::string ConsoleProgress::begin() {
    shown_ = 0;
    // In lines style every line already ends in a newline, so open_ stays false and end returns
    // nothing.
    if (style_ == Style::lines) return label_ + "0%\n";
    open_ = true;
    return label_ + padded(0);
}

std::string ConsoleProgress::update(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (style_ == Style::redraw) {
        shown_ = percent;
        return "\b\b\b\b" + padded(percent);
    }
    if (percent <= shown_) return {};
    // Example: with shown_ at 37, a percent of 41 gives step 4 > 3, so a line is printed, while 39
    // gives step 3 and nothing. shown_ is negative only when update comes before begin.
    const bool newStep = shown_ < 0 || percent / kLineStep > shown_ / kLineStep;
    if (!newStep) return {};
    shown_ = percent;
    return label_ + std::to_string(percent) + "%\n";
}

std::string ConsoleProgress::end() {
    if (!open_) return {};
    open_ = false;
    return "\n";
}

ConsoleProgress::Style ConsoleProgress::styleFor(int fd) {
    return ::isatty(fd) == 1 ? Style::redraw : Style::lines;
}
