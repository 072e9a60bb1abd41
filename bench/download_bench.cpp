// Firmware download in memory mode from a real HTTP server on loopback: throughput, and the
// resident memory a download adds (the image is held once; nothing is written to disk).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

#include "firmware_download_service.h"
#include "http_client.h"
#include "loopback_http_server.h"

namespace {

// Runs `task` on the event loop until it ends; rethrows its failure.
template <typename T>
T runTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void downloadToMemory(benchmark::State& state) {
    const qsizetype size = state.range(0) << 20;
    LoopbackHttpServer server;
    if (!server.listen()) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    LoopbackHttpServer::Response response;
    response.body = QByteArray(size, '\x5A');
    server.setRoute("/fw/image.img", std::move(response));
    const auto http = std::make_shared<HttpClient>();
    const FirmwareDownloadService service =
        FirmwareDownloadService::makeDefault(server.baseUrl(), http);
    const QUrl base = server.baseUrl().resolved(QUrl("fw/"));

    const long before = peakResidentKiB();
    for (auto _ : state) {
        FirmwarePayload payload =
            runTask(service.downloadFirmware(QStringLiteral("image.img"), base, {}));
        benchmark::DoNotOptimize(payload);
    }
    state.SetBytesProcessed(state.iterations() * size);
    // What the downloads added to the peak, over the server's own copy of the body.
    state.counters["peak_rss_added_MiB"] = static_cast<double>(peakResidentKiB() - before) / 1024.0;
}
BENCHMARK(downloadToMemory)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
