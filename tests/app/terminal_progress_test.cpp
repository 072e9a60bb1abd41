// The update's progress line on a terminal: the figures drawn in place, the line ended before
// what comes after the last block, and the device link's per-section text held back meanwhile.

#include "terminal_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device_console.h"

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

TEST(TerminalProgressTest, RedrawsInPlaceAndHoldsTheDeviceTextBackWhileInstalling) {
    Captured terminal;
    Captured device;
    device_console_redirect(device.stream(), nullptr);
    {
        TerminalProgress progress(terminal.stream(), true);
        const TransferProgressHandler download = progress.downloadHandler();
        const TransferProgressHandler install = progress.installHandler();
        download({500'000, 1'000'000});
        download({1'000'000, 1'000'000});
        progress.startInstall();
        device_print("      Progress:   0%%");  // held back
        install({1, 2});
        install({2, 2});
        device_print("..done\n");
        progress.finishInstall();
        // Through again, on the device link's own stream: standard output.
        testing::internal::CaptureStdout();
        device_print("result [1]\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "result [1]\n");
    }
    device_console_redirect(nullptr, nullptr);
    EXPECT_EQ(terminal.text(),
              "\r  Downloading  50%  (0.5 of 1.0 MB)\x1b[K"
              "\r  Downloading 100%  (1.0 of 1.0 MB)\x1b[K\n"
              "\r  Installing   50%  (1 of 2 blocks)\x1b[K"
              "\r  Installing  100%  (2 of 2 blocks)\x1b[K\n"
              "  Applying the firmware, waiting for the headset to restart...\n");
    EXPECT_EQ(device.text(), "");
}

TEST(TerminalProgressTest, OffATerminalNothingChanges) {
    Captured out;
    TerminalProgress progress(out.stream(), false);
    EXPECT_FALSE(progress.downloadHandler());
    EXPECT_FALSE(progress.installHandler());
    progress.startInstall();
    progress.finishInstall();
    EXPECT_EQ(out.text(), "");
}

}  // namespace
