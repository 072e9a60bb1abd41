// Stand-in for libFuzzer where the compiler has none: replays every file of the corpus
// directories given on the command line, then runs a bounded, seeded series of mutations of
// them. The same seed gives the same inputs, so a failure in CI reproduces locally.
//
//   fuzz_<target> [--iterations N] [--seed S] [--crash-dir DIR] CORPUS_DIR...
//
// When an input crashes the target, it is written to DIR/crash-<target>-<hash> (default:
// the working directory); keep it as a named regression file in the corpus.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Present under AddressSanitizer/UBSan; lets the driver save the input before the process
// dies of a sanitizer report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

constexpr uint64_t kDefaultIterations = 20000;
constexpr uint64_t kDefaultSeed = 1;
// Mutants stay small: the targets' cost grows with the input, the bugs worth finding don't.
constexpr size_t kMaxMutantSize = 64 * 1024;
constexpr int kMaxStackedMutations = 4;
constexpr size_t kPathMax = 4096;

using input = std::vector<uint8_t>;

// What the crash handler writes; fixed-size so the handler needs no allocation.
struct crash_state {
    const uint8_t* data = nullptr;
    size_t size = 0;
    char path[kPathMax] = {};
};
crash_state g_crash;

void save_crash_input() {
    if (g_crash.data == nullptr) {
        return;
    }
    const int fd = ::open(g_crash.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    size_t done = 0;
    while (done < g_crash.size) {
        const ssize_t wrote = ::write(fd, g_crash.data + done, g_crash.size - done);
        if (wrote <= 0) {
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    ::close(fd);
    static const char kNote[] = "fuzz driver: crashing input saved to ";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    ignored = ::write(STDERR_FILENO, g_crash.path, std::strlen(g_crash.path));
    ignored = ::write(STDERR_FILENO, "\n", 1);
}

void on_fatal_signal(int signal_number) {
    save_crash_input();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_crash_handlers() {
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(save_crash_input);
    }
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        ::signal(s, on_fatal_signal);
    }
}

// FNV-1a, only to give saved crash files distinct names.
uint64_t fingerprint(const input& data) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : data) {
        h = (h ^ b) * 0x100000001b3ull;
    }
    return h;
}

void run_one(const input& data, const std::string& crash_prefix) {
    std::snprintf(g_crash.path, sizeof g_crash.path, "%s%016llx", crash_prefix.c_str(),
                  static_cast<unsigned long long>(fingerprint(data)));
    g_crash.data = data.data();
    g_crash.size = data.size();
    // An exact-size copy, so reading one byte past the input is caught by the sanitizers.
    const input exact(data);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    g_crash.data = nullptr;
}

class mutator {
  public:
    explicit mutator(uint64_t seed) : random_(seed) {}

    input mutate(const std::vector<input>& corpus) {
        input data = pick(corpus);
        const int rounds = 1 + static_cast<int>(below(kMaxStackedMutations));
        for (int i = 0; i < rounds; ++i) {
            mutate_once(data, corpus);
        }
        if (data.size() > kMaxMutantSize) {
            data.resize(kMaxMutantSize);
        }
        return data;
    }

  private:
    uint64_t below(uint64_t bound) { return bound == 0 ? 0 : random_() % bound; }

    const input& pick(const std::vector<input>& corpus) { return corpus[below(corpus.size())]; }

    // Values at the edges of what length and offset fields are compared against.
    uint32_t interesting_u32(size_t size) {
        const uint32_t values[] = {0,
                                   1,
                                   0x7F,
                                   0x80,
                                   0xFF,
                                   0x7FFFFFFF,
                                   0x80000000,
                                   0xFFFFFFFF,
                                   0xFFFFFFF0,
                                   static_cast<uint32_t>(size),
                                   static_cast<uint32_t>(size + 1),
                                   static_cast<uint32_t>(size - 1)};
        return values[below(std::size(values))];
    }

    void mutate_once(input& data, const std::vector<input>& corpus) {
        switch (below(7)) {
            case 0:  // flip one bit
                if (!data.empty()) {
                    data[below(data.size())] ^= static_cast<uint8_t>(1u << below(8));
                }
                break;
            case 1:  // set one byte
                if (!data.empty()) {
                    data[below(data.size())] = static_cast<uint8_t>(random_());
                }
                break;
            case 2:  // write a little-endian 32-bit edge value at an aligned position
                if (data.size() >= 4) {
                    const size_t at = below(data.size() / 4) * 4;
                    const uint32_t v = interesting_u32(data.size());
                    for (size_t i = 0; i < 4; ++i) {
                        data[at + i] = static_cast<uint8_t>(v >> (8 * i));
                    }
                }
                break;
            case 3:  // truncate
                data.resize(below(data.size() + 1));
                break;
            case 4:  // splice: our head, another input's tail
            {
                const input& other = pick(corpus);
                data.resize(below(data.size() + 1));
                const size_t from = below(other.size() + 1);
                data.insert(data.end(), other.begin() + static_cast<std::ptrdiff_t>(from),
                            other.end());
                break;
            }
            case 5:  // insert random bytes
            {
                const size_t at = below(data.size() + 1);
                input bytes(1 + below(8));
                for (uint8_t& b : bytes) {
                    b = static_cast<uint8_t>(random_());
                }
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                            bytes.end());
                break;
            }
            default:  // erase a range
                if (!data.empty()) {
                    const size_t at = below(data.size());
                    const size_t count = 1 + below(std::min<size_t>(16, data.size() - at));
                    data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(at + count));
                }
                break;
        }
    }

    std::mt19937_64 random_;
};

struct options {
    uint64_t iterations = kDefaultIterations;
    uint64_t seed = kDefaultSeed;
    std::string crash_dir = ".";
    std::vector<std::string> corpus_dirs;
};

bool parse_number(std::string_view text, uint64_t* out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc{} && end == text.data() + text.size();
}

bool parse_options(int argc, char** argv, options* out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--iterations" && has_value) {
            if (!parse_number(argv[++i], &out->iterations)) {
                return false;
            }
        } else if (arg == "--seed" && has_value) {
            if (!parse_number(argv[++i], &out->seed)) {
                return false;
            }
        } else if (arg == "--crash-dir" && has_value) {
            out->crash_dir = argv[++i];
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            out->corpus_dirs.emplace_back(arg);
        }
    }
    return !out->corpus_dirs.empty();
}

// Every regular file of the directories, in name order so runs are repeatable.
bool load_corpus(const std::vector<std::string>& dirs, std::vector<input>* corpus) {
    std::vector<std::filesystem::path> files;
    for (const std::string& dir : dirs) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        if (error) {
            std::fprintf(stderr, "fuzz driver: cannot read %s: %s\n", dir.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        corpus->emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    options opts;
    if (!parse_options(argc, argv, &opts)) {
        std::fprintf(stderr,
                     "usage: %s [--iterations N] [--seed S] [--crash-dir DIR] CORPUS_DIR...\n",
                     argv[0]);
        return 2;
    }
    std::vector<input> corpus;
    if (!load_corpus(opts.corpus_dirs, &corpus)) {
        return 1;
    }
    install_crash_handlers();
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const std::string crash_prefix = opts.crash_dir + "/crash-" + name + "-";

    for (const input& seed : corpus) {
        run_one(seed, crash_prefix);
    }
    if (corpus.empty()) {
        corpus.emplace_back();
    }
    mutator mutate(opts.seed);
    for (uint64_t i = 0; i < opts.iterations; ++i) {
        run_one(mutate.mutate(corpus), crash_prefix);
    }
    std::printf("%s: %zu corpus inputs and %llu mutants (seed %llu) ran clean\n", name.c_str(),
                corpus.size(), static_cast<unsigned long long>(opts.iterations),
                static_cast<unsigned long long>(opts.seed));
    return 0;
}
