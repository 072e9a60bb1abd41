// What every benchmark here reports besides its own figures: a path of the updater measured
// against its anchor (the plainest program doing the same work) in the same run, as medians of
// interleaved runs and their ratio. scripts/bench collects the lines this prints into one table.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace anchor {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Medians of `rounds` interleaved measurements of the anchor and of ours.
struct Medians {
    double anchor = 0;
    double ours = 0;
};
inline Medians interleaved(int rounds, const std::function<double()>& measureAnchor,
                           const std::function<double()>& measureOurs) {
    std::vector<double> anchors;
    std::vector<double> ours;
    for (int i = 0; i < rounds; ++i) {
        // Alternating which goes first evens out what one run leaves warm for the next.
        if (i % 2 == 0) {
            anchors.push_back(measureAnchor());
            ours.push_back(measureOurs());
        } else {
            ours.push_back(measureOurs());
            anchors.push_back(measureAnchor());
        }
    }
    return {median(anchors), median(ours)};
}

// One row of scripts/bench's table, on a line of its own:
//   anchor-row|<path>|<anchor>|<anchor's figure>|<our figure>|<ratio>|<target>
inline void printRow(const std::string& path, const std::string& anchorName, double anchorValue,
                     double ourValue, const std::string& unit, const std::string& target) {
    const double ratio = anchorValue > 0 ? ourValue / anchorValue : 0;
    std::printf("anchor-row|%s|%s|%.4g %s|%.4g %s|%.2fx|%s\n", path.c_str(), anchorName.c_str(),
                anchorValue, unit.c_str(), ourValue, unit.c_str(), ratio, target.c_str());
    std::fflush(stdout);
}

// A row whose anchor could not be measured here, with the reason.
inline void printSkippedRow(const std::string& path, const std::string& anchorName,
                            const std::string& reason) {
    std::printf("anchor-row|%s|%s|skipped: %s|||\n", path.c_str(), anchorName.c_str(),
                reason.c_str());
    std::fflush(stdout);
}

// The command line every benchmark here takes:
//   --rounds N      interleaved rounds of the anchor comparison
//   --anchors-only  only the comparison, not the Google Benchmark runs
// and any options of its own that take a value; everything else is Google Benchmark's.
struct Arguments {
    int rounds = 0;
    bool anchorsOnly = false;
    // The benchmark's own options that were given, by name ("--sizes" -> "16,64").
    std::map<std::string, std::string> values;
    // The program's name and what is left, for Google Benchmark (and QCoreApplication, which
    // keeps a reference to the count).
    std::vector<char*> rest;
    int restCount = 0;

    // Runs the registered Google Benchmark benchmarks, unless --anchors-only.
    void runBenchmarks() {
        if (anchorsOnly) return;
        benchmark::Initialize(&restCount, rest.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
};

inline Arguments parseArguments(int argc, char** argv, int defaultRounds,
                                const std::vector<std::string>& valueOptions = {}) {
    Arguments arguments;
    arguments.rounds = defaultRounds;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool takesValue =
            argument == "--rounds" ||
            std::find(valueOptions.begin(), valueOptions.end(), argument) != valueOptions.end();
        if (i > 0 && takesValue && i + 1 < argc) {
            if (argument == "--rounds") {
                arguments.rounds = std::atoi(argv[++i]);
            } else {
                arguments.values[argument] = argv[++i];
            }
        } else if (i > 0 && argument == "--anchors-only") {
            arguments.anchorsOnly = true;
        } else {
            arguments.rest.push_back(argv[i]);
        }
    }
    arguments.restCount = static_cast<int>(arguments.rest.size());
    arguments.rest.push_back(nullptr);
    return arguments;
}

// Runs a program to its end with stdout and stderr as they are; its exit status, or -1.
inline int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace anchor
