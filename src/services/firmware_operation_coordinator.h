// Admits one firmware update attempt at a time through a session identifier. A second
// attempt is refused with operationInProgress; a superseded attempt's checks fail as if it
// had been cancelled.
#pragma once

#include <QCoroTask>
#include <QUuid>
#include <mutex>
#include <optional>
#include <stop_token>

class FirmwareOperationCoordinator {
  public:
    FirmwareOperationCoordinator() = default;
    FirmwareOperationCoordinator(const FirmwareOperationCoordinator&) = delete;
    FirmwareOperationCoordinator& operator=(const FirmwareOperationCoordinator&) = delete;

    static FirmwareOperationCoordinator& shared();

    // A new session's identifier. CancellationError, or operationInProgress while another
    // session is held.
    QCoro::Task<QUuid> beginSession(std::stop_token stop);
    // CancellationError when the caller is cancelled or `session` is not the current one.
    QCoro::Task<> validateSession(QUuid session, std::stop_token stop);
    // Ends `session` if it is the current one. Never fails, even for a cancelled caller.
    QCoro::Task<> endSession(QUuid session);

    std::optional<QUuid> currentSession() const;

  private:
    mutable std::mutex mutex_;
    std::optional<QUuid> session_;
};
