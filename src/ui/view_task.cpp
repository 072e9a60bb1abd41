/*
 * Turns what a task failed with into a ViewTaskError. decodeCase picks the kind, the description
 * and the headset flag by the exception's type, and decode then adds the detail line of any
 * UpdaterError.
 */
#include "ui/view_task.h"

#include "appupdate/app_update_error.h"
#include "firmware/network_error.h"
#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"
#include "services/updater_error.h"
#include "services/updater_recognition_error.h"

namespace {

ViewTaskError decodeCase(const std::exception_ptr& error) {
    using Kind = ViewTaskError::Kind;
    // The handlers are tried in order, so an error type that derives from a later one must stay
    // above it.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return {Kind::cancelled, {}};
    } catch (const NetworkError& e) {
        // A cancelled network request counts as a stop, not a network failure, so it is never
        // shown.
        if (e.isCancelled()) return {Kind::cancelled, {}};
        return {Kind::network, e.description()};
    } catch (const FirmwareUpdateWorkflowError& e) {
        const bool serverAnswer = e.is<FirmwareUpdateWorkflowError::ServerStatusCode>() ||
                                  e.is<FirmwareUpdateWorkflowError::InvalidServerResponse>();
        const auto* busy =
            std::get_if<FirmwareUpdateWorkflowError::OperationInProgress>(&e.value());
        // Only an OperationInProgress with anotherUpdater set marks the headset unusable.
        return {serverAnswer ? Kind::serverAnswer : Kind::other, e.description(),
                busy != nullptr && busy->anotherUpdater};
    } catch (const UpdaterRecognitionError& e) {
        const auto* missing = std::get_if<UpdaterRecognitionError::DeviceNotFound>(&e.value());
        return {Kind::other, e.description(),
                missing != nullptr && !missing->inaccessibleNode.isEmpty()};
    } catch (const AppUpdateError& e) {
        return {Kind::appUpdate, e.description()};
    } catch (const UpdaterError& e) {
        return {Kind::other, e.description()};
    } catch (const std::exception& e) {
        return {Kind::other, QString::fromUtf8(e.what())};
    } catch (...) {
    }
    // Exceptions that are not std::exception end here as a default ViewTaskError: kind other,
    // empty description.
    return {};
}

}  // namespace

ViewTaskError ViewTaskError::decode(const std::exception_ptr& error) {
    ViewTaskError decoded = decodeCase(error);
    // A second rethrow so that any UpdaterError gives its detail, whichever handler decodeCase
    // used.
    try {
        std::rethrow_exception(error);
    } catch (const UpdaterError& e) {
        decoded.detail = e.detail();
    } catch (...) {
    }
    return decoded;
}
