// A firmware server on loopback that answers some paths and holds every other request open
// without a word, so that a test can stop a program while it waits for the network.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "tests/app/loopback_listener.h"

class StallingHttpServer {
  public:
    // `answers`: request path → body, served with status 200.
    explicit StallingHttpServer(std::map<std::string, std::string> answers)
        : answers_(std::move(answers)) {}
    ~StallingHttpServer() {
        listener_.stop();
        for (int fd : held_)
            close(fd);
    }

    // "HALVIK_UPDATER_SERVER=http://127.0.0.1:PORT"
    std::string environment() const { return listener_.serverVariable(); }
    // Requests held open so far.
    int stalled() const { return stalled_.load(); }

  private:
    void answer(int client) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd fd{client, POLLIN, 0};
            if (poll(&fd, 1, 5000) <= 0) break;
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const auto found = answers_.find(path);
        if (found == answers_.end()) {
            held_.push_back(client);
            ++stalled_;
            return;
        }
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(found->second.size()) +
            "\r\nConnection: close\r\n\r\n" + found->second;
        [[maybe_unused]] const ssize_t sent = write(client, reply.data(), reply.size());
        close(client);
    }

    std::map<std::string, std::string> answers_;
    std::atomic<int> stalled_{0};
    std::vector<int> held_;  // only the listener's thread touches it until it stops
    // Last: its thread uses the members above.
    LoopbackListener listener_{[this](int client) { answer(client); }};
};
