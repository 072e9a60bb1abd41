// A firmware server on loopback that answers some paths and holds every other request open
// without a word, so that a test can stop a program while it waits for the network.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

class StallingHttpServer {
  public:
    // `answers`: request path → body, served with status 200.
    explicit StallingHttpServer(std::map<std::string, std::string> answers)
        : answers_(std::move(answers)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StallingHttpServer() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : held_)
            close(fd);
        if (listener_ >= 0) close(listener_);
    }

    // "HALVIK_UPDATER_SERVER=http://127.0.0.1:PORT"
    std::string environment() const {
        return "HALVIK_UPDATER_SERVER=http://127.0.0.1:" + std::to_string(port_);
    }
    // Requests held open so far.
    int stalled() const { return stalled_.load(); }

  private:
    void serve() {
        while (!done_) {
            pollfd fd{listener_, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            answer(client);
        }
    }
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
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> done_{false};
    std::atomic<int> stalled_{0};
    std::vector<int> held_;
    std::thread thread_;
};
