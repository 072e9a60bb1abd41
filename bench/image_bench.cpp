// Throughput of the image check on a firmware-sized container, read from a file (streamed in
// chunks) and from memory (digested in place); then the check of the file against its anchor,
// `openssl dgst -md5` on the same file.
//
// Usage: image_bench [--rounds N] [--anchors-only | Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/anchor_comparison.h"
#include "device/image_container.h"
#include "device/image_writer.h"

namespace {

// Builds one 64 MiB image container on first use and keeps it both in memory and in a temporary
// file. The two Google Benchmark runs check that image from each source. Each check must return
// kProduct, and every byte of the container counts toward throughput. main then times the file
// check interleaved against openssl on the same file. An empty path() means the file could not be
// written, and both the file benchmark and the anchor comparison skip on it.
constexpr size_t kImageSize = 64 * 1024 * 1024;
constexpr size_t kPromptsSize = 1024 * 1024;
constexpr uint16_t kProduct = 0x3350;

// A linear congruential generator whose top byte is kept, since the low bits of such a generator
// repeat with short periods. Seeds 1 and 2 make the two sections differ.
std::vector<uint8_t> pseudo_random(size_t size, uint32_t seed) {
    std::vector<uint8_t> data(size);
    uint32_t state = seed;
    for (uint8_t& b : data) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

// One 64 MiB image, built once, in memory and in a temporary file.
class bench_image {
  public:
    bench_image() {
        // Sections are sized so that they, plus the header and two entries, come to kImageSize.
        const size_t table = IMAGE_HEADER_SIZE + 2 * IMAGE_ENTRY_SIZE;
        const std::vector<uint8_t> firmware = pseudo_random(kImageSize - table - kPromptsSize, 1);
        const std::vector<uint8_t> prompts = pseudo_random(kPromptsSize, 2);
        const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                                {prompts.data(), prompts.size()}};
        bytes_ = image_build({2, kProduct}, sections, 2);
        write_file();
    }
    ~bench_image() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const std::string& path() const { return path_; }

  private:
    void write_file() {
        const char* dir = std::getenv("TMPDIR");
        // TMPDIR is used only when it is set and non-empty. mkstemp rewrites the XXXXXX in place,
        // hence path.data().
        std::string path =
            std::string(dir != nullptr && *dir ? dir : "/tmp") + "/image_bench.XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd < 0) {
            return;
        }
        path_ = path;
        std::FILE* f = ::fdopen(fd, "wb");
        // On a failed or short write path_ is emptied, which every caller treats as no file.
        if (f == nullptr || std::fwrite(bytes_.data(), 1, bytes_.size(), f) != bytes_.size()) {
            path_.clear();
        }
        if (f != nullptr) {
            std::fclose(f);
        }
    }

    std::vector<uint8_t> bytes_;
    std::string path_;
};

const bench_image& image() {
    // Built on the first call and shared by both benchmarks and main. Its destruction at exit
    // removes the temporary file.
    static const bench_image instance;
    return instance;
}

void run_check(benchmark::State& state, const firmware_source& source) {
    for (auto _ : state) {
        const int32_t result = image_get_product_id(&source);
        // Any result other than kProduct, error codes included, ends the run with an error.
        if (result != kProduct) {
            state.SkipWithError("the image check failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    // Throughput counts the whole container for each check, whichever source it came from.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(image().bytes().size()));
}

void BM_ProductIdFromFile(benchmark::State& state) {
    if (image().path().empty()) {
        state.SkipWithError("cannot write the temporary image file");
        return;
    }
    run_check(state, {image().path().c_str(), nullptr, 0});
}

void BM_ProductIdFromMemory(benchmark::State& state) {
    run_check(state, {nullptr, image().bytes().data(), image().bytes().size()});
}

}  // namespace

BENCHMARK(BM_ProductIdFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductIdFromMemory)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Nine interleaved rounds unless --rounds says otherwise.
    anchor::Arguments arguments = anchor::parseArguments(argc, argv, 9);
    arguments.runBenchmarks();

    const std::string path = "image check of a 64 MiB file";
    if (image().path().empty()) {
        anchor::printSkippedRow(path, "openssl dgst -md5", "cannot write the temporary image");
        return 0;
    }
    // command -v exits with 0 only when openssl is found on PATH.
    if (anchor::runProgram({"sh", "-c", "command -v openssl >/dev/null"}) != 0) {
        anchor::printSkippedRow(path, "openssl dgst -md5", "openssl is not installed");
        return 0;
    }
    const firmware_source source{image().path().c_str(), nullptr, 0};
    const auto times = anchor::interleaved(
        arguments.rounds,
        [&] {
            return anchor::secondsOf([&] {
                // The path goes in as $0, so the shell never parses it.
                anchor::runProgram(
                    {"sh", "-c", "exec openssl dgst -md5 \"$0\" >/dev/null", image().path()});
            });
        },
        [&] {
            return anchor::secondsOf(
                [&] { benchmark::DoNotOptimize(image_get_product_id(&source)); });
        });
    anchor::printRow(path, "openssl dgst -md5", times.anchor * 1000, times.ours * 1000, "ms",
                     "<= 1.1x");
    return 0;
}
