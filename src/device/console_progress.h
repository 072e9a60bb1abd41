// A percentage shown on a console as work goes on. On a terminal it is redrawn in place
// ("  0%" then "\b\b\b\b 67%"); anywhere else (a file, a pipe, a log) it is one plain line
// per 10 % step ("Progress: 60%"), with no control characters. The caller prints the text
// each call returns, so the same printer serves the device link's console and the programs.
#pragma once

#include <string>

class ConsoleProgress {
  public:
    enum class Style {
        redraw,  // for a terminal
        lines,   // for everything else
    };

    // `label` starts the line, e.g. "      Progress: ".
    ConsoleProgress(Style style, std::string label);

    // The text for 0 %.
    std::string begin();
    // The text for a percentage (clamped to 0..100). In lines style empty unless it reaches a
    // new 10 % step; a redraw is printed every time.
    std::string update(int percent);
    // The text that ends the progress line; after it the output is at the start of a line.
    std::string end();
    // The percentage the printed text shows now; -1 before begin.
    int shown() const { return shown_; }

    // The style for a stream: redraw on a terminal, lines elsewhere.
    static Style styleFor(int fd);

  private:
    Style style_;
    std::string label_;
    int shown_ = -1;  // last percentage printed
    bool open_ = false;
};
