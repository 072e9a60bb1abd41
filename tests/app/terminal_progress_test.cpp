// The update's progress as the command-line tool shows it: the figures drawn in place on a
// terminal, one line per 10 % step elsewhere, the same words in both, and the line ended
// before what comes after the last block.

#include "app/terminal_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Captured {
  public:
    Captured() : stream_(open_memstream(&data_, &size_)) {}
    ~Captured() {
        std::fclose(stream_);
        std::free(data_);
    }
    FILE* stream() { return stream_; }
    std::string text() {
        std::fflush(stream_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* stream_;
};

TEST(TerminalProgressTest, LinesNameTheFigures) {
    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {TerminalProgress::downloadLine({1'234'567, 2'900'000}),
         "  Downloading  42%  (1.2 of 2.9 MB)"},
        {TerminalProgress::downloadLine({360'000, 0}), "  Downloading  0.4 MB"},
        {TerminalProgress::installLine({45, 120}), "  Installing   37%  (45 of 120 blocks)"},
        {TerminalProgress::installLine({120, 120}), "  Installing  100%  (120 of 120 blocks)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

TEST(TerminalProgressTest, RedrawsInPlaceOnATerminal) {
    Captured terminal;
    {
        TerminalProgress progress(terminal.stream(), TerminalProgress::Style::redraw);
        const TransferProgressHandler download = progress.downloadHandler();
        const TransferProgressHandler install = progress.installHandler();
        download({500'000, 1'000'000});
        download({1'000'000, 1'000'000});
        progress.startInstall();
        install({1, 2});
        install({2, 2});
        install({2, 2});  // the last figure again, as a relay's finish may hand it over
        progress.verifyingHandler()();
        progress.finishInstall();
    }
    EXPECT_EQ(terminal.text(),
              "\r  Downloading  50%  (0.5 of 1.0 MB)\x1b[K"
              "\r  Downloading 100%  (1.0 of 1.0 MB)\x1b[K\n"
              "\r  Installing   50%  (1 of 2 blocks)\x1b[K"
              "\r  Installing  100%  (2 of 2 blocks)\x1b[K\n"
              "  Applying the firmware, waiting for the headset to restart...\n"
              "  Reading the installed version back...\n");
}

// A file or a pipe gets the same words, one plain line per 10 % step; a download of unknown
// length has no steps to show.
TEST(TerminalProgressTest, ElsewhereOneLinePerTenPercent) {
    Captured log;
    {
        TerminalProgress progress(log.stream(), TerminalProgress::Style::lines);
        const TransferProgressHandler download = progress.downloadHandler();
        download({300'000, 0});
        download({600'000, 0});
        progress.startInstall();
        const TransferProgressHandler install = progress.installHandler();
        for (const qint64 done : {1, 2, 3, 4, 7, 20})
            install({done, 20});
        // Cut short by a failure: nothing is left open.
    }
    EXPECT_EQ(log.text(),
              "  Installing    5%  (1 of 20 blocks)\n"
              "  Installing   10%  (2 of 20 blocks)\n"
              "  Installing   20%  (4 of 20 blocks)\n"
              "  Installing   35%  (7 of 20 blocks)\n"
              "  Installing  100%  (20 of 20 blocks)\n"
              "  Applying the firmware, waiting for the headset to restart...\n");
}

}  // namespace
