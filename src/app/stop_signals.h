// The signals that ask a program to stop: SIGINT (Ctrl-C), SIGTERM (logout, shutdown, kill)
// and SIGHUP (a closed terminal, a dropped SSH session). While a StopSignals lives they no
// longer end the process: each one becomes a call on the main thread's event loop, and the
// program decides how to stop, so that a running device call (an installation in particular)
// always finishes first. SIGQUIT is left alone: it still ends the process with a core dump.
//
// One instance at a time, created and destroyed on the main thread after the
// QCoreApplication.
#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <memory>

class StopSignals {
  public:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

    // `onStop` runs on the main thread once for every signal that arrived, with its number.
    explicit StopSignals(std::function<void(int signal)> onStop);
    // Puts back the dispositions found at construction.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // "SIGINT", "SIGTERM" or "SIGHUP"; "a signal" for any other.
    static const char* name(int signal);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
