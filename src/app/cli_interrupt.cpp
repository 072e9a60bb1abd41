/*
 * Turns SIGINT and SIGTERM into a callback on the event loop with a self-pipe: the handler writes
 * one byte to a non-blocking pipe, and a QSocketNotifier on the read end drains it and calls the
 * callback. The constructor saves the previous handlers and the destructor restores them before
 * closing the pipe.
 */
#include "cli_interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

// Written by the signal handler, which may only make async-signal-safe calls.
int g_wakeWrite = -1;

void onSignal(int) {
    // write() may change errno, which the interrupted code could be in the middle of reading; it
    // is put back before returning.
    const int saved = errno;
    const char byte = 1;
    // The pipe is non-blocking, so when it is full the byte is dropped rather than blocking inside
    // the handler; the notifier is already pending then.
    [[maybe_unused]] const ssize_t n = write(g_wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

struct CliInterrupt::State {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};

CliInterrupt::CliInterrupt(std::function<void()> onInterrupt) : state_(std::make_unique<State>()) {
    // When the pipe cannot be made, no handler is installed, the signals keep their previous
    // action, and the destructor's fds[0] < 0 check skips all cleanup.
    if (pipe2(state_->fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wakeWrite = state_->fds[1];
    state_->notifier = std::make_unique<QSocketNotifier>(state_->fds[0], QSocketNotifier::Read);
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated,
                     [fd = state_->fds[0], onInterrupt = std::move(onInterrupt)] {
                         char drained[16];
                         // Calls onInterrupt once per read that returned data, not once per
                         // signal: up to 16 queued bytes give a single call.
                         while (read(fd, drained, sizeof drained) > 0)
                             onInterrupt();
                     });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &state_->previousInt);
    sigaction(SIGTERM, &action, &state_->previousTerm);
}

CliInterrupt::~CliInterrupt() {
    if (state_->fds[0] < 0) return;
    sigaction(SIGINT, &state_->previousInt, nullptr);
    sigaction(SIGTERM, &state_->previousTerm, nullptr);
    // Cleared only after the old handlers are back, so no handler can write to the descriptor
    // closed below.
    g_wakeWrite = -1;
    state_->notifier.reset();
    close(state_->fds[0]);
    close(state_->fds[1]);
}
