// The progress printer: redrawn in place for a terminal, plain lines at 10 % steps for files.
#include "console_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
