#include "services/installation_failure_detail.h"

#include <QCoreApplication>
#include <variant>

#include "device/device_family.h"
#include "device/device_status.h"
#include "services/firmware_update_workflow_error.h"
#include "services/firmware_version_utils.h"
#include "services/updater_error.h"
#include "services/updater_recognition_error.h"

namespace {

// The longest a headset may take to return after its restart: the first wait, then the
// reopening attempts a second apart.
constexpr uint32_t kRestartMinutes =
    (FAMILY_RESTART_WAIT_MS + FAMILY_REOPEN_ATTEMPTS * FAMILY_REOPEN_INTERVAL_MS) / 60000;

QString shown(const QString& version) {
    const QString normalized = FirmwareVersionUtils::normalizedVersion(version);
    return normalized.isEmpty() ? version : normalized;
}

// The headset left the bus or stopped answering while the blocks were sent.
bool headsetGone(int32_t code) {
    return code == DEVICE_ERR_NOT_FOUND || code == DEVICE_ERR_WRITE || code == DEVICE_ERR_READ;
}

QString deviceFailureDetail(const FirmwareUpdateWorkflowError::DeviceOperationFailed& failed,
                            const QString& previous, qint64 blocksWritten) {
    if (failed.applied && failed.restartLost) {
        //: %1 is the number of minutes the updater waited (2)
        return QCoreApplication::translate(
                   "InstallationFailure",
                   "The firmware was written, but the headset did not come back within %1 "
                   "minutes: unplug it and plug it in again, then check its version.")
            .arg(kRestartMinutes);
    }
    if (failed.applied) {
        return QCoreApplication::translate(
            "InstallationFailure",
            "The firmware was written, but the headset's answer was lost: unplug it and "
            "plug it in again, then check its version.");
    }
    if (!headsetGone(failed.code)) {
        //: %1 is the firmware version the headset runs
        return QCoreApplication::translate(
                   "InstallationFailure",
                   "The headset refused the firmware before applying it: it still runs %1.")
            .arg(previous);
    }
    if (blocksWritten <= 0) {
        //: %1 is the firmware version the headset runs
        return QCoreApplication::translate(
                   "InstallationFailure",
                   "The headset was unplugged before any firmware was written: it still runs %1.")
            .arg(previous);
    }
    //: %1 is the firmware version the headset runs
    return QCoreApplication::translate(
               "InstallationFailure",
               "The headset was unplugged before the new firmware was applied: it still runs %1.")
        .arg(previous);
}

}  // namespace

QString installationFailureDetail(const UpdaterError& error, const QString& previousVersion,
                                  qint64 blocksWritten) {
    const QString previous = shown(previousVersion);
    if (const auto* workflow = dynamic_cast<const FirmwareUpdateWorkflowError*>(&error)) {
        using E = FirmwareUpdateWorkflowError;
        if (const auto* failed = std::get_if<E::DeviceOperationFailed>(&workflow->value()))
            return deviceFailureDetail(*failed, previous, blocksWritten);
        if (const auto* read = std::get_if<E::VersionVerificationFailed>(&workflow->value())) {
            if (read->current.isEmpty()) return {};
            if (read->current == FirmwareVersionUtils::normalizedVersion(previousVersion)) {
                //: %1 is the firmware version the headset reports
                return QCoreApplication::translate(
                           "InstallationFailure",
                           "The headset still reports %1 after the installation.")
                    .arg(read->current);
            }
            //: %1 is the version the headset reports, %2 the version installed
            return QCoreApplication::translate(
                       "InstallationFailure",
                       "The headset reports %1 after the installation, not %2.")
                .arg(read->current, read->expected);
        }
        if (workflow->is<E::ImageVerificationFailed>() || workflow->is<E::ProductMismatch>() ||
            workflow->is<E::OperationInProgress>()) {
            //: %1 is the firmware version the headset runs
            return QCoreApplication::translate("InstallationFailure",
                                               "Nothing was written: the headset still runs %1.")
                .arg(previous);
        }
        return {};
    }
    if (dynamic_cast<const UpdaterRecognitionError*>(&error) != nullptr) {
        return QCoreApplication::translate(
            "InstallationFailure",
            "The firmware was written, but the headset could not be read after its "
            "restart: unplug it and plug it in again, then check its version.");
    }
    return {};
}
