// Host-side cost of a firmware installation: a 4 MiB image installed on a virtual headset
// that answers at once, with the restart waits in virtual time. What is left is the
// transport's work per 1019-byte block (framing, write, wake-up on the acknowledgement), set
// against its anchor: a bare two-thread request/acknowledge ping-pong with the same copies.
//
// The row times the blocks alone, from the first acknowledgement to the last as the
// installation's own progress hook sees them: the image check (an MD5 over the whole image),
// opening, the restart and the result query happen once per installation, not per block, and
// are left to the Google Benchmark figures, which time whole installations.
//
// Two rows: first with the host thread and the device's thread kept on one core, where a
// wake-up is a context switch and the figures hold steady from run to run; then on the cores
// the process may use (two, pinned, in scripts/bench), where a wake-up crosses cores and the
// figures follow whatever else those cores are doing.
//
// Usage: install_bench [--rounds N] [--only ours|anchor] [--anchors-only | Google Benchmark flags]
//   --only  runs that side alone for N rounds (for perf and strace) and prints its median.
// Quartiles, each round's ratio and context switches per block go to stderr.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/anchor_comparison.h"

#include "device/device_commands.h"
#include "device/device_console.h"
#include "device/device_progress.h"
#include "device/image_writer.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"
#include "sim/virtual_headset.h"

namespace {

constexpr size_t kImageBytes = 4u << 20;
constexpr size_t kBlockBytes = 1019;

std::vector<uint8_t> make_image(uint16_t product, size_t firmware_bytes) {
    std::vector<uint8_t> firmware(firmware_bytes);
    for (size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<uint8_t>(i * 131);
    std::vector<uint8_t> prompts(1024, 0x5A);
    const image_section_input sections[] = {{firmware.data(), firmware.size()},
                                            {prompts.data(), prompts.size()}};
    return image_build({2, product}, sections, 2);
}

size_t blocks_of(size_t sections_bytes) {
    return (sections_bytes + kBlockBytes - 1) / kBlockBytes;
}

// When the first and the latest block of an installation were acknowledged.
struct block_clock {
    std::chrono::steady_clock::time_point firstAt;
    std::chrono::steady_clock::time_point lastAt;
    uint32_t last = 0;

    static void record(uint32_t sent, uint32_t, void* context) {
        auto* self = static_cast<block_clock*>(context);
        const auto now = std::chrono::steady_clock::now();
        if (sent == 1) self->firstAt = now;
        self->lastAt = now;
        self->last = sent;
    }
};

// Context switches of the whole process so far, voluntary or not, threads that ended included.
long context_switches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// A virtual headset that answers at once, with the restart waits in virtual time.
class bench_headset {
  public:
    explicit bench_headset(uint16_t product)
        : product_(product),
          headset_(config_for(product)),
          image_(make_image(product, kImageBytes)) {
        sink_ = std::fopen("/dev/null", "w");
        device_console_redirect(sink_, sink_);
    }
    ~bench_headset() {
        device_console_redirect(nullptr, nullptr);
        std::fclose(sink_);
    }
    bench_headset(const bench_headset&) = delete;
    bench_headset& operator=(const bench_headset&) = delete;

    bool install() {
        const firmware_source source{nullptr, image_.data(), image_.size()};
        const bool ok = device_update_firmware(product_, &source, nullptr, nullptr) == DEVICE_OK;
        headset_.clearRequests();
        return ok;
    }

    // Seconds per block between the first acknowledgement and the last, or a negative value
    // when the installation failed.
    double blockSeconds() {
        block_clock clock;
        device_set_transfer_progress(block_clock::record, &clock);
        bool ok = false;
        wholeSeconds_.push_back(anchor::secondsOf([&] { ok = install(); }));
        device_set_transfer_progress(nullptr, nullptr);
        if (!ok || clock.last <= 1) return -1;
        return std::chrono::duration<double>(clock.lastAt - clock.firstAt).count() /
               static_cast<double>(clock.last - 1);
    }

    // Seconds of each whole installation blockSeconds() timed since the last call.
    std::vector<double> takeWholeSeconds() { return std::exchange(wholeSeconds_, {}); }

  private:
    static VirtualHeadsetConfig config_for(uint16_t product) {
        VirtualHeadsetConfig config;
        config.productId = product;
        config.restartMs = 0;
        return config;
    }

    uint16_t product_;
    SimulatedBus bus_;
    VirtualClock clock_;
    VirtualHeadset headset_;
    std::vector<uint8_t> image_;
    FILE* sink_ = nullptr;
    std::vector<double> wholeSeconds_;
};

void install(benchmark::State& state, uint16_t product, size_t sections_bytes) {
    bench_headset headset(product);
    for (auto _ : state) {
        if (!headset.install()) {
            state.SkipWithError("installation failed");
            break;
        }
    }
    const double blocks = static_cast<double>(blocks_of(sections_bytes));
    state.counters["blocks"] = blocks;
    state.counters["per_block"] = benchmark::Counter(
        blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes));
}

void BM_InstallQcc4MiB(benchmark::State& state) {
    install(state, 0x3350, kImageBytes);
}
// The legacy family also sends the 1 KiB voice-prompt section.
void BM_InstallLegacy4MiB(benchmark::State& state) {
    install(state, 0x5410, kImageBytes + 1024);
}

BENCHMARK(BM_InstallQcc4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallLegacy4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the host frames each block into a report and hands it to a device thread, which
// keeps a copy and answers with a short acknowledgement that the host copies out: one mutex,
// a condition variable each way, notified after the mutex is let go. Seconds per block.
// `received` keeps its capacity from one run to the next, as the virtual headset's section
// buffer does, so neither side pays for fresh pages while it is timed.
double ping_pong_per_block(const std::vector<uint8_t>& image, size_t blocks,
                           std::vector<uint8_t>& received) {
    std::mutex mutex;
    std::condition_variable to_device;
    std::condition_variable to_host;
    uint8_t report[1024];
    uint8_t ack[8] = {};
    bool request_ready = false;
    bool ack_ready = false;
    bool done = false;
    received.clear();
    received.reserve(image.size());
    std::thread device([&] {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                to_device.wait(lock, [&] { return request_ready || done; });
                if (done) return;
                request_ready = false;
                received.insert(received.end(), report + 5, report + 5 + kBlockBytes);
                const uint8_t reply[8] = {0x02, report[1], 0x00};
                std::memcpy(ack, reply, sizeof reply);
                ack_ready = true;
            }
            to_host.notify_one();
        }
    });
    const double seconds = anchor::secondsOf([&] {
        uint8_t taken[8];
        for (size_t b = 0; b < blocks; ++b) {
            const size_t offset = (b * kBlockBytes) % (image.size() - kBlockBytes);
            std::unique_lock lock(mutex);
            report[0] = 0x01;
            report[1] = 0x20;
            std::memcpy(report + 5, image.data() + offset, kBlockBytes);
            request_ready = true;
            lock.unlock();
            to_device.notify_one();
            lock.lock();
            to_host.wait(lock, [&] { return ack_ready; });
            ack_ready = false;
            std::memcpy(taken, ack, sizeof taken);
            benchmark::DoNotOptimize(taken);
        }
    });
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    to_device.notify_one();
    device.join();
    return seconds / static_cast<double>(blocks);
}

// Seconds per block and context switches per block of one side's runs.
struct side_runs {
    std::vector<double> seconds;
    std::vector<double> switches;
};

void record(side_runs& runs, size_t blocks, const std::function<double()>& measure) {
    const long before = context_switches();
    runs.seconds.push_back(measure());
    runs.switches.push_back(static_cast<double>(context_switches() - before) /
                            static_cast<double>(blocks));
}

// The value a quarter (q = 1) or three quarters (q = 3) of the way up.
double quartile(std::vector<double> values, int q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * static_cast<size_t>(q) / 4];
}

void printSide(const char* name, const side_runs& runs) {
    std::fprintf(stderr,
                 "%s: %.3f us per block (quartiles %.3f-%.3f), %.2f context switches per block "
                 "(medians of %zu)\n",
                 name, anchor::median(runs.seconds) * 1e6, quartile(runs.seconds, 1) * 1e6,
                 quartile(runs.seconds, 3) * 1e6, anchor::median(runs.switches),
                 runs.seconds.size());
}

// Each round's ratio of the two sides, measured back to back: less swayed by a load that
// comes and goes than the ratio of the medians.
void printRoundRatios(const side_runs& anchorRuns, const side_runs& ourRuns) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(anchorRuns.seconds.size(), ourRuns.seconds.size()); ++i)
        ratios.push_back(ourRuns.seconds[i] / anchorRuns.seconds[i]);
    std::fprintf(stderr, "ratio per round: median %.2fx, quartiles %.2fx-%.2fx\n",
                 anchor::median(ratios), quartile(ratios, 1), quartile(ratios, 3));
}

// Each side's runs of one interleaved comparison.
struct comparison {
    side_runs anchor;
    side_runs ours;
    std::vector<double> wholeInstallations;  // seconds of each of our whole installations
};

// Keeps this thread, and every thread it starts meanwhile, on the first CPU it may use: the
// host thread and the device's thread then take turns on one core, and a wake-up costs a
// context switch there, never a cross-core interrupt or a wait for a core another program is
// busy on. The destructor gives this thread its CPUs back.
class one_cpu {
  public:
    one_cpu() {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &saved_)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
            return;
        }
    }
    ~one_cpu() {
        if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    one_cpu(const one_cpu&) = delete;
    one_cpu& operator=(const one_cpu&) = delete;

  private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

void printComparison(const char* placement, const comparison& c, size_t blocks) {
    std::fprintf(stderr, "-- %s\n", placement);
    printSide("anchor", c.anchor);
    printSide("ours", c.ours);
    printRoundRatios(c.anchor, c.ours);
    std::fprintf(stderr, "ours, whole installations: %.3f us per block (median of %zu)\n",
                 anchor::median(c.wholeInstallations) * 1e6 / static_cast<double>(blocks),
                 c.wholeInstallations.size());
}

}  // namespace

int main(int argc, char** argv) {
    anchor::Arguments arguments = anchor::parseArguments(argc, argv, 21, {"--only"});
    const std::string only = arguments.values.count("--only") ? arguments.values["--only"] : "";
    if (only.empty()) arguments.runBenchmarks();

    const size_t blocks = blocks_of(kImageBytes);
    const std::vector<uint8_t> image = make_image(0x3350, kImageBytes);
    std::vector<uint8_t> received;
    bench_headset headset(0x3350);
    bool failed = false;
    const auto measureAnchor = [&](side_runs& runs) {
        record(runs, blocks, [&] { return ping_pong_per_block(image, blocks, received); });
    };
    const auto measureOurs = [&](side_runs& runs) {
        record(runs, blocks, [&] {
            const double seconds = headset.blockSeconds();
            failed |= seconds < 0;
            return seconds;
        });
    };
    if (!only.empty()) {
        side_runs runs;
        for (int i = 0; i < arguments.rounds; ++i)
            only == "anchor" ? measureAnchor(runs) : measureOurs(runs);
        printSide(only == "anchor" ? "anchor" : "ours", runs);
        return failed ? 1 : 0;
    }
    const auto compare = [&] {
        comparison c;
        for (int i = 0; i < arguments.rounds; ++i) {
            // Alternating which goes first evens out what one run leaves warm for the next.
            if (i % 2 == 0) {
                measureAnchor(c.anchor);
                measureOurs(c.ours);
            } else {
                measureOurs(c.ours);
                measureAnchor(c.anchor);
            }
        }
        c.wholeInstallations = headset.takeWholeSeconds();
        return c;
    };
    comparison oneCore;
    {
        const one_cpu pinned;
        oneCore = compare();
    }
    const comparison twoCores = compare();

    const std::string path = "host time per 1019-byte block, zero-latency virtual headset";
    if (failed) {
        anchor::printSkippedRow(path, "two-thread ping-pong", "the installation failed");
        return 1;
    }
    printComparison("both threads on one core", oneCore, blocks);
    printComparison("threads on the cores the process may use", twoCores, blocks);
    anchor::printRow(path, "two-thread ping-pong, same copies, one core",
                     anchor::median(oneCore.anchor.seconds) * 1e6,
                     anchor::median(oneCore.ours.seconds) * 1e6, "us", "<= 1.3x");
    anchor::printRow(path, "two-thread ping-pong, same copies, two cores",
                     anchor::median(twoCores.anchor.seconds) * 1e6,
                     anchor::median(twoCores.ours.seconds) * 1e6, "us", "<= 1.3x");
    return 0;
}
