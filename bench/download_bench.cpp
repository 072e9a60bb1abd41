// Firmware download in memory mode from an HTTP server on loopback, against `curl -o /dev/null`
// on the same URL: the time, and the peak resident memory a download adds against the image's
// size (the image is meant to be held once; nothing is written to disk).
//
// The server runs in a child process (plain sockets, the body sent from memory with sendfile,
// as a static web server would), so the client's memory is measured alone. The peak is reset
// before each download (/proc/self/clear_refs, 5), so every figure is that download's own.
//
// Usage: download_bench [--rounds N] [--sizes MiB,MiB...]
//                       [--anchors-only | Google Benchmark flags]

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/anchor_comparison.h"
#include "firmware/firmware_download_service.h"
#include "firmware/http_client.h"

namespace {

// ---- The server, in a child process ----

bool sendAll(int socket, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Answers GET /fw/image-<MiB>.img on one kept-alive connection until the client closes it.
void serveConnection(int socket, const std::map<std::string, std::pair<int, size_t>>& files) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(socket);
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
        const std::string head = pending.substr(0, end);
        pending.erase(0, end + 4);
        const size_t pathStart = head.find(' ') + 1;
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        const auto file = files.find(path);
        if (file == files.end()) {
            if (!sendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")) break;
            continue;
        }
        const auto [fd, size] = file->second;
        if (!sendAll(socket,
                     "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Length: " +
                         std::to_string(size) + "\r\n\r\n")) {
            break;
        }
        off_t offset = 0;
        while (static_cast<size_t>(offset) < size) {
            if (::sendfile(socket, fd, &offset, size - static_cast<size_t>(offset)) <= 0) break;
        }
    }
    ::close(socket);
}

[[noreturn]] void runServer(int listener, const std::vector<int>& sizesMiB) {
    std::map<std::string, std::pair<int, size_t>> files;
    for (const int mib : sizesMiB) {
        const size_t size = static_cast<size_t>(mib) << 20;
        const int fd = ::memfd_create("image", 0);
        std::vector<char> chunk(1 << 20, '\x5A');
        for (size_t written = 0; written < size; written += chunk.size()) {
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                std::_Exit(3);
            }
        }
        files["/fw/image-" + std::to_string(mib) + ".img"] = {fd, size};
    }
    for (;;) {
        const int socket = ::accept(listener, nullptr, nullptr);
        if (socket < 0) continue;
        std::thread(serveConnection, socket, std::cref(files)).detach();
    }
}

struct Server {
    pid_t pid = -1;
    int port = 0;
};

// Listens on loopback and forks the server; call before any thread exists.
std::optional<Server> startServer(const std::vector<int>& sizesMiB) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) std::_Exit(0);
        runServer(listener, sizesMiB);
    }
    ::close(listener);
    return Server{pid, ntohs(address.sin_port)};
}

// ---- The client side ----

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

// CPU seconds (user and system) of this process's threads, or of its reaped children.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// Makes the peak resident size the current one; false where the kernel does not allow it.
bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

class Client {
  public:
    explicit Client(int port)
        : base_(QStringLiteral("http://127.0.0.1:%1/").arg(port)),
          service_(FirmwareDownloadService::makeDefault(base_, std::make_shared<HttpClient>())) {}

    // One download of the image of `mib` MiB: its time in seconds and the resident memory it
    // added at its peak, in bytes (-1 where the peak cannot be reset).
    std::pair<double, double> download(int mib) const {
        // Memory an earlier download freed stays resident in the allocator's heap (glibc raises
        // its mmap threshold to the size of a freed block), and a later body would fill it
        // without adding to the resident size: it goes back to the kernel first, so each figure
        // is what one download adds, as in a fresh process.
        ::malloc_trim(0);
        const bool peakReset = resetPeakResident();
        const long before = statusKiB("VmRSS");
        std::optional<FirmwarePayload> payload;
        const double seconds = anchor::secondsOf([&] {
            payload = runTask(service_.downloadFirmware(QStringLiteral("image-%1.img").arg(mib),
                                                        base_.resolved(QUrl("fw/")), {}));
        });
        const long peak = statusKiB("VmHWM");
        benchmark::DoNotOptimize(payload);
        return {seconds, peakReset ? (peak - before) * 1024.0 : -1.0};
    }

  private:
    QUrl base_;
    FirmwareDownloadService service_;
};

const Client* client = nullptr;

void downloadToMemory(benchmark::State& state) {
    const int mib = static_cast<int>(state.range(0));
    double peakAdded = 0;
    for (auto _ : state) {
        const auto [seconds, added] = client->download(mib);
        state.SetIterationTime(seconds);
        peakAdded = std::max(peakAdded, added);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{mib} << 20));
    state.counters["peak_rss_added_MiB"] = peakAdded / (1 << 20);
}

std::vector<int> parseSizes(const char* list) {
    std::vector<int> sizes;
    for (const char* p = list; *p;) {
        sizes.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p) break;
        ++p;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    anchor::Arguments arguments = anchor::parseArguments(argc, argv, 5, {"--sizes"});
    const int rounds = arguments.rounds;
    // The updater refuses images over 64 MiB before downloading them, so the largest image it
    // takes, and a smaller one.
    const std::vector<int> sizes = arguments.values.count("--sizes")
                                       ? parseSizes(arguments.values["--sizes"].c_str())
                                       : std::vector<int>{16, 64};
    const std::optional<Server> server = startServer(sizes);
    if (!server) {
        std::fprintf(stderr, "download_bench: cannot listen on loopback\n");
        return 2;
    }
    QCoreApplication app(arguments.restCount, arguments.rest.data());
    const Client ours(server->port);
    client = &ours;

    benchmark::RegisterBenchmark("downloadToMemory", downloadToMemory)
        ->Arg(sizes.front())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    arguments.runBenchmarks();

    const bool haveCurl = anchor::runProgram({"sh", "-c", "command -v curl >/dev/null"}) == 0;
    for (const int mib : sizes) {
        const std::string url = "http://127.0.0.1:" + std::to_string(server->port) + "/fw/image-" +
                                std::to_string(mib) + ".img";
        const std::string path = std::to_string(mib) + " MiB image download into memory";
        std::vector<double> added;
        std::vector<double> anchorCpu;
        std::vector<double> ourCpu;
        const auto measureOurs = [&] {
            const double cpuBefore = cpuSeconds(RUSAGE_SELF);
            const auto [seconds, bytes] = ours.download(mib);
            ourCpu.push_back(cpuSeconds(RUSAGE_SELF) - cpuBefore);
            added.push_back(bytes);
            return seconds;
        };
        if (haveCurl) {
            const auto times = anchor::interleaved(
                rounds,
                [&] {
                    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
                    const double seconds = anchor::secondsOf([&] {
                        anchor::runProgram({"curl", "-sS", "-o", "/dev/null", url});
                    });
                    anchorCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
                    return seconds;
                },
                measureOurs);
            anchor::printRow(path, "curl -o /dev/null", times.anchor * 1000, times.ours * 1000,
                             "ms", "<= 1.25x");
            // The same downloads in CPU time, which a busy machine does not stretch.
            anchor::printRow(path + ", CPU time", "curl -o /dev/null",
                             anchor::median(anchorCpu) * 1000, anchor::median(ourCpu) * 1000, "ms",
                             "(for reading)");
        } else {
            for (int i = 0; i < rounds; ++i)
                measureOurs();
            anchor::printSkippedRow(path, "curl -o /dev/null", "curl is not installed");
        }
        const double peak = anchor::median(added);
        if (peak >= 0) {
            anchor::printRow("peak memory added by the " + std::to_string(mib) + " MiB download",
                             "the image's size", mib, peak / (1 << 20), "MiB", "<= 1.3x");
        } else {
            anchor::printSkippedRow("peak memory added by the download", "the image's size",
                                    "/proc/self/clear_refs cannot be written");
        }
    }
    ::kill(server->pid, SIGKILL);
    return 0;
}
