/*
 * Gives a hint only for FirmwareUpdateWorkflowError values holding DeviceOperationFailed. The read
 * timeout and the lost restart are mapped to hints whose seconds come from the transport and
 * family constants.
 */
#include "app/device_failure_hint.h"

#include <variant>

#include "device/device_family.h"
#include "device/device_status.h"
#include "device/hid_transport.h"
#include "services/firmware_update_workflow_error.h"

namespace {

// The transport's reply deadline, and the longest a restart may take: the first wait, then
// the reopening attempts a second apart (120 s).
constexpr unsigned kReplySeconds = HID_REPLY_DEADLINE_MS / 1000;
// Integer division: whole seconds, rounded down.
constexpr unsigned kRestartSeconds =
    (FAMILY_RESTART_WAIT_MS + FAMILY_REOPEN_ATTEMPTS * FAMILY_REOPEN_INTERVAL_MS) / 1000;

}  // namespace

std::optional<std::string> deviceFailureHint(const std::exception& error) {
    const auto* workflow = dynamic_cast<const FirmwareUpdateWorkflowError*>(&error);
    if (workflow == nullptr) return std::nullopt;
    const auto* failed =
        std::get_if<FirmwareUpdateWorkflowError::DeviceOperationFailed>(&workflow->value());
    if (failed == nullptr) return std::nullopt;
    if (failed->code == DEVICE_ERR_READ) {
        return "Hint: no answer from the headset within " + std::to_string(kReplySeconds) + " s.";
    }
    // Checked before the plain lost-restart case below, which would match the same error; this
    // order lets the stranger's name be shown.
    if (failed->code == DEVICE_ERR_NOT_FOUND && failed->restartLost &&
        !failed->stranger.isEmpty()) {
        return "Hint: a different headset answered in its place (" +
               failed->stranger.toStdString() +
               "); the headset being updated did not come back as itself within " +
               std::to_string(kRestartSeconds) + " s of its restart.";
    }
    if (failed->code == DEVICE_ERR_NOT_FOUND && failed->restartLost) {
        return "Hint: the headset did not come back within " + std::to_string(kRestartSeconds) +
               " s of its restart; unplug it, plug it in, and try again.";
    }
    // Any other code, or a not-found error without a lost restart, gets no hint.
    return std::nullopt;
}
