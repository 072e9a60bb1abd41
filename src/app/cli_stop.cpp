/*
 * Records which signal asked for the stop and how far an update had come; report() compares the
 * applied-installations counter with the value taken at construction to tell whether firmware was
 * applied during this run.
 */
#include "app/cli_stop.h"

#include <cstdio>

#include "app/cli_exit_codes.h"
#include "device/device_console.h"
#include "services/device_io_coordinator.h"
#include "services/usb_manager.h"

// The counter is sampled here, so a CliStop must exist before the command's device work starts for
// report() to see an installation it caused.
CliStop::CliStop() : appliedAtStart_(UsbManager::appliedInstallations()) {}

void CliStop::request(int signal) {
    // Only the first request counts: `signal_` keeps the first signal and the message is printed
    // once.
    if (source_.stop_requested()) return;
    signal_ = signal;
    if (DeviceIOCoordinator::shared().isRunning()) {
        std::fprintf(stderr, "\nInterrupted: letting the running device call finish...\n");
    }
    source_.request_stop();
}

int CliStop::report() const {
    // Ends a half-written progress line so "Cancelled." starts on a line of its own.
    if (!device_console_at_line_start()) device_print("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "Cancelled.\n");
    const bool applied = UsbManager::appliedInstallations() != appliedAtStart_;
    switch (stage_) {
        case CliUpdateStage::none:
            break;
        case CliUpdateStage::preparing:
            std::fprintf(stderr, "No update was started; the headset is unchanged.\n");
            break;
        case CliUpdateStage::downloading:
            std::fprintf(stderr, "The download was stopped; the headset is unchanged.\n");
            break;
        case CliUpdateStage::installing:
            std::fputs(applied ? "The firmware was applied but not verified: check the headset's "
                                 "version with 'halvik-updater-cli info'.\n"
                               : "The installation did not start; the headset is unchanged.\n",
                       stderr);
            break;
    }
    return exitCode();
}

int CliStop::exitCode() const {
    // Example: SIGTERM (15) gives 143; with no signal recorded (0) the Ctrl-C code 130 is used.
    return signal_ != 0 ? 128 + signal_ : kExitInterrupted;
}
