// Ctrl-C for the command-line tool: SIGINT and SIGTERM become a stop request on the main
// thread's event loop instead of killing the process, so a running device call (an
// installation in particular) finishes before the tool exits.
#pragma once

#include <functional>
#include <memory>

class CliInterrupt {
  public:
    // `onInterrupt` runs on the main thread after a signal arrived.
    explicit CliInterrupt(std::function<void()> onInterrupt);
    ~CliInterrupt();
    CliInterrupt(const CliInterrupt&) = delete;
    CliInterrupt& operator=(const CliInterrupt&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
