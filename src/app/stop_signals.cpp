/*
 * Turns the stop signals into calls on the main thread through a self-pipe: the handler writes
 * each signal's number as one byte down the pipe, and a socket notifier on the read end drains the
 * bytes and passes each to onStop. The destructor puts back the saved dispositions, then closes
 * the pipe.
 */
#include "app/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

namespace {

// Written by the signal handler, which may only make async-signal-safe calls: the signal's
// number goes down a pipe that the main thread's event loop watches.
volatile sig_atomic_t g_wakeWrite = -1;

void onSignal(int signal) {
    // The write may change errno, which the interrupted code could be reading.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe is non-blocking, so when it is full the byte is dropped rather than the handler
    // stalling.
    [[maybe_unused]] const ssize_t n = write(g_wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

struct StopSignals::State {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, kSignals.size()> previous{};
};

StopSignals::StopSignals(std::function<void(int signal)> onStop)
    : state_(std::make_unique<State>()) {
    // Without a pipe no handler is installed; fds[0] stays -1, and the destructor then does
    // nothing.
    if (pipe2(state_->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("stop signals");
        return;
    }
    g_wakeWrite = state_->fds[1];
    state_->notifier = std::make_unique<QSocketNotifier>(state_->fds[0], QSocketNotifier::Read);
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated,
                     [fd = state_->fds[0], onStop = std::move(onStop)] {
                         unsigned char received[16];
                         for (ssize_t n; (n = read(fd, received, sizeof received)) > 0;) {
                             for (ssize_t i = 0; i < n; ++i)
                                 onStop(received[i]);
                         }
                     });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Blocking calls on worker threads (the device link's reads and waits) carry on.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &state_->previous[i]);
}

StopSignals::~StopSignals() {
    if (state_->fds[0] < 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &state_->previous[i], nullptr);
    // The handlers are restored before the pipe closes, so no later signal reaches a closed
    // descriptor.
    g_wakeWrite = -1;
    state_->notifier.reset();
    close(state_->fds[0]);
    close(state_->fds[1]);
}

const char* StopSignals::name(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}
