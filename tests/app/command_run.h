// Runs a shell command to its end and keeps what it printed, for tests of the programs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct CommandRun {
    int exit_code;       // -1 when the command did not exit normally
    std::string output;  // standard output, then standard error
    std::string out;     // standard output alone
    std::string err;     // standard error alone
};

inline CommandRun runCommand(const std::string& command) {
    char errPath[] = "/tmp/halvik-command-stderr-XXXXXX";
    const int errFile = mkstemp(errPath);
    if (errFile < 0) return {-1, "", "", ""};
    close(errFile);
    FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r");
    if (pipe == nullptr) {
        unlink(errPath);
        return {-1, "", "", ""};
    }
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    std::ostringstream err;
    err << std::ifstream(errPath).rdbuf();
    unlink(errPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out + err.str(), out, err.str()};
}
