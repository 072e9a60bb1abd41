/*
 * Holds at most one session identifier under a mutex. beginSession claims it, validateSession
 * checks that a caller still holds it, and endSession releases it only for its holder. A newer
 * session therefore makes any older identifier fail validation.
 */
#include "services/firmware_operation_coordinator.h"

#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"

FirmwareOperationCoordinator& FirmwareOperationCoordinator::shared() {
    static FirmwareOperationCoordinator instance;
    return instance;
}

// Cancellation is checked before locking, so a cancelled caller never claims the session.
QCoro::Task<QUuid> FirmwareOperationCoordinator::beginSession(std::stop_token stop) {
    throwIfCancelled(stop);
    const std::lock_guard lock(mutex_);
    if (session_) throw FirmwareUpdateWorkflowError::operationInProgress();
    session_ = QUuid::createUuid();
    co_return *session_;
}

QCoro::Task<> FirmwareOperationCoordinator::validateSession(QUuid session, std::stop_token stop) {
    throwIfCancelled(stop);
    const std::lock_guard lock(mutex_);
    if (session_ != session) throw CancellationError();
    co_return;
}

QCoro::Task<> FirmwareOperationCoordinator::endSession(QUuid session) {
    const std::lock_guard lock(mutex_);
    // A stale identifier, from a superseded or already ended session, leaves the current session
    // in place.
    if (session_ == session) session_.reset();
    co_return;
}

std::optional<QUuid> FirmwareOperationCoordinator::currentSession() const {
    const std::lock_guard lock(mutex_);
    return session_;
}
