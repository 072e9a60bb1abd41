// Host-side cost of a firmware installation: a 4 MiB image installed on a virtual headset
// that answers at once, with the restart waits in virtual time. What is left is the
// transport's work per 1019-byte block (framing, write, wake-up on the acknowledgement).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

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

void install(benchmark::State& state, uint16_t product, size_t sections_bytes) {
    SimulatedBus bus;
    VirtualClock clock;
    VirtualHeadsetConfig config;
    config.productId = product;
    config.restartMs = 0;
    VirtualHeadset headset(config);
    const std::vector<uint8_t> image = make_image(product, kImageBytes);
    const firmware_source source{nullptr, image.data(), image.size()};
    FILE* sink = std::fopen("/dev/null", "w");
    device_console_redirect(sink, sink);
    for (auto _ : state) {
        if (device_update_firmware(product, &source, nullptr, nullptr) != DEVICE_OK) {
            state.SkipWithError("installation failed");
            break;
        }
        headset.clearRequests();
    }
    device_console_redirect(nullptr, nullptr);
    std::fclose(sink);
    const double blocks = static_cast<double>((sections_bytes + kBlockBytes - 1) / kBlockBytes);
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

}  // namespace

BENCHMARK_MAIN();
