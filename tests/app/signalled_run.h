// Runs a program as a process and sends it a signal at a chosen moment: when its output shows
// a marker, or when the test says so (a request reached a test server). For tests of how the
// programs stop.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

struct SignalledRun {
    int exit_code = -1;      // -1 when the process did not exit normally
    int term_signal = 0;     // the signal that ended it, if one did
    bool signalled = false;  // the signal was sent
    std::string output;      // standard output and standard error, in order
};

struct SignalPlan {
    int signal = SIGINT;
    // Asked after every piece of output and every 20 ms: true sends the signal (once).
    std::function<bool(const std::string& output)> when;
};

// `environment` holds extra NAME=VALUE entries for the child. A process that goes silent for
// 60 s is killed, which fails the test that expected an exit.
inline SignalledRun runSignalled(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment,
                                 const SignalPlan& plan) {
    SignalledRun result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(environment);
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    constexpr int kTickMs = 20;
    constexpr int kSilenceLimitMs = 60'000;
    char buffer[4096];
    for (int silentMs = 0; silentMs < kSilenceLimitMs;) {
        if (!result.signalled && plan.when(result.output)) {
            kill(pid, plan.signal);
            result.signalled = true;
        }
        pollfd fd{out[0], POLLIN, 0};
        const int ready = poll(&fd, 1, kTickMs);
        if (ready == 0) {
            silentMs += kTickMs;
            continue;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        silentMs = 0;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
    return result;
}

// Sends the signal once `marker` has appeared in the output.
inline std::function<bool(const std::string&)> onOutput(std::string marker) {
    return [marker = std::move(marker)](const std::string& output) {
        return output.find(marker) != std::string::npos;
    };
}
