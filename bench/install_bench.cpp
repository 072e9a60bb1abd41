// Host-side cost of a firmware installation: a 4 MiB image installed on a virtual headset
// that answers at once, with the restart waits in virtual time. What is left is the
// transport's work per 1019-byte block (framing, write, wake-up on the acknowledgement), set
// against its anchor: a bare two-thread request/acknowledge ping-pong with the same copies.
//
// Usage: install_bench [--rounds N] [--anchors-only | Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "anchor_comparison.h"

#include "device_commands.h"
#include "device_console.h"
#include "image_writer.h"
#include "simulated_bus.h"
#include "virtual_clock.h"
#include "virtual_headset.h"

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
double ping_pong_per_block(const std::vector<uint8_t>& image, size_t blocks) {
    std::mutex mutex;
    std::condition_variable to_device;
    std::condition_variable to_host;
    uint8_t report[1024];
    uint8_t ack[8] = {};
    bool request_ready = false;
    bool ack_ready = false;
    bool done = false;
    std::vector<uint8_t> received;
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

}  // namespace

int main(int argc, char** argv) {
    anchor::Arguments arguments = anchor::parseArguments(argc, argv, 7);
    arguments.runBenchmarks();

    const size_t blocks = blocks_of(kImageBytes);
    const std::vector<uint8_t> image = make_image(0x3350, kImageBytes);
    bench_headset headset(0x3350);
    bool failed = false;
    const auto times = anchor::interleaved(
        arguments.rounds, [&] { return ping_pong_per_block(image, blocks); },
        [&] {
            const double seconds = anchor::secondsOf([&] { failed |= !headset.install(); });
            return seconds / static_cast<double>(blocks);
        });
    const std::string path = "host time per 1019-byte block, zero-latency virtual headset";
    if (failed) {
        anchor::printSkippedRow(path, "two-thread ping-pong", "the installation failed");
        return 1;
    }
    anchor::printRow(path, "two-thread ping-pong, same copies", times.anchor * 1e6,
                     times.ours * 1e6, "us", "<= 1.3x");
    return 0;
}
