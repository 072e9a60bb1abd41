// A TCP listener on 127.0.0.1 at a port the kernel picks, with one thread that hands it each
// connection in turn: the socket work of the tests' small HTTP servers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>

class LoopbackListener {
  public:
    // `onClient` runs on the listener's thread with each accepted connection, which it then
    // owns; the next connection waits until it returns.
    explicit LoopbackListener(std::function<void(int client)> onClient)
        : onClient_(std::move(onClient)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { acceptAll(); });
    }
    ~LoopbackListener() {
        stop();
        if (listener_ >= 0) close(listener_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Accepts no more connections and waits for `onClient` to return. An owner whose `onClient`
    // uses its other members calls this first in its destructor.
    void stop() {
        // Shutting the listening socket down makes the blocked accept() fail.
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
    }

    // 0 when the listener could not be set up.
    int port() const { return port_; }
    // "HALVIK_UPDATER_SERVER=http://127.0.0.1:PORT"
    std::string serverVariable() const {
        return "HALVIK_UPDATER_SERVER=http://127.0.0.1:" + std::to_string(port_);
    }

  private:
    void acceptAll() {
        for (;;) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                onClient_(client);
            } else if (errno != EINTR && errno != ECONNABORTED) {
                return;
            }
        }
    }

    std::function<void(int)> onClient_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};
