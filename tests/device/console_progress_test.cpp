// The progress printer: redrawn in place for a terminal, plain lines at 10 % steps for files;
// and the device link console that prints it.
#include "device/console_progress.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/device_console.h"

namespace {

std::string run(ConsoleProgress::Style style, const std::vector<int>& percents) {
    ConsoleProgress progress(style, "Progress: ");
    std::string text = progress.begin();
    for (int percent : percents)
        text += progress.update(percent);
    return text + progress.end();
}

TEST(ConsoleProgressTest, PrintsEachStyle) {
    struct Case {
        const char* name;
        ConsoleProgress::Style style;
        std::vector<int> percents;
        std::string text;
    };
    std::vector<int> everyPercent;
    for (int p = 1; p <= 100; ++p)
        everyPercent.push_back(p);
    std::string everyStep = "Progress: 0%\n";
    for (int p = 10; p <= 100; p += 10)
        everyStep += "Progress: " + std::to_string(p) + "%\n";
    const Case cases[] = {
        {"terminal",
         ConsoleProgress::Style::redraw,
         {67, 100},
         "Progress:   0%\b\b\b\b 67%\b\b\b\b100%\n"},
        {"terminal, out of range",
         ConsoleProgress::Style::redraw,
         {-5, 250},
         "Progress:   0%\b\b\b\b  0%\b\b\b\b100%\n"},
        {"file, big steps",
         ConsoleProgress::Style::lines,
         {67, 100},
         "Progress: 0%\nProgress: 67%\nProgress: 100%\n"},
        {"file, one line per 10 %", ConsoleProgress::Style::lines, everyPercent, everyStep},
        {"file, repeats and steps back",
         ConsoleProgress::Style::lines,
         {5, 12, 12, 9, 19, 20},
         "Progress: 0%\nProgress: 12%\nProgress: 20%\n"},
        {"file, stopped early",
         ConsoleProgress::Style::lines,
         {35},
         "Progress: 0%\nProgress: 35%\n"},
    };
    for (const Case& c : cases) {
        const std::string text = run(c.style, c.percents);
        EXPECT_EQ(text, c.text) << c.name;
        if (c.style == ConsoleProgress::Style::lines) {
            EXPECT_EQ(text.find('\b'), std::string::npos) << c.name;
        }
    }
}

// The device link's console: a redraw of the figure already shown may wait for the next
// piece, but every byte still comes out, in order, also around a problem line on a stream of
// its own that shares the terminal.
TEST(DeviceConsoleTest, HeldBackRedrawsComeOutInOrder) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    FILE* progress = fdopen(dup(fileno(file)), "w");
    FILE* problems = fdopen(dup(fileno(file)), "w");
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(problems, nullptr);
    std::setvbuf(problems, nullptr, _IONBF, 0);
    device_console_redirect(progress, problems);

    device_progress_begin("P: ");
    device_progress_update(0);
    device_progress_update(0);
    hid_log("[HID] x\n");
    device_progress_update(0);
    device_progress_update(1);
    device_progress_update(1);
    device_progress_flush();
    device_progress_update(1);
    device_progress_update(2);
    device_progress_end();

    device_console_redirect(nullptr, nullptr);
    std::fclose(progress);
    std::fclose(problems);
    std::string text(256, '\0');
    text.resize(pread(fileno(file), text.data(), text.size(), 0));
    std::fclose(file);
    EXPECT_EQ(text,
              "P:   0%\b\b\b\b  0%\b\b\b\b  0%[HID] x\n\b\b\b\b  0%\b\b\b\b  1%\b\b\b\b  1%"
              "\b\b\b\b  1%\b\b\b\b  2%\n");
}

}  // namespace
