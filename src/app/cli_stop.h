// A stop request of the command-line tool (SIGINT, SIGTERM or SIGHUP through StopSignals):
// the stop source every command's work watches, which signal asked, and how far an update
// had come, so that the tool can say what a stop left behind.
#pragma once

#include <cstdint>
#include <stop_token>

enum class CliUpdateStage {
    none,         // the command changes nothing on the headset
    preparing,    // an update or flash command, before anything was downloaded or installed
    downloading,  // the image is being downloaded
    installing,   // the image is checked and installed, then the version is read back
};

class CliStop {
  public:
    CliStop();

    std::stop_token token() const { return source_.get_token(); }
    bool requested() const { return source_.stop_requested(); }

    // Asks the command to stop. The first request says on standard error when a device call
    // is running and will be waited for; later ones change nothing.
    void request(int signal);

    void setStage(CliUpdateStage stage) { stage_ = stage; }

    // The exit code of a command ended by the stop: 128 + the signal's number, as a shell
    // reports a process that the signal ended (130 for Ctrl-C).
    int exitCode() const;
    // Prints the tool's last lines after a command ended by the stop ("Cancelled." and what
    // happened to the headset) on standard error; returns exitCode().
    int report() const;

  private:
    std::stop_source source_;
    int signal_ = 0;
    CliUpdateStage stage_ = CliUpdateStage::none;
    uint64_t appliedAtStart_;
};
