// One firmware update attempt at a time, held through a session identifier.
#include <gtest/gtest.h>

#include <QUuid>
#include <optional>
#include <stop_token>

#include "services/cancellation.h"
#include "services/firmware_operation_coordinator.h"
#include "services/firmware_update_workflow_error.h"
#include "tests/support/async_test_support.h"

namespace {

// The returned token keeps the shared stop state alive after the local source is destroyed, so it
// stays stopped for the caller.
std::stop_token cancelledToken() {
    std::stop_source stop;
    stop.request_stop();
    return stop.get_token();
}

// A second beginSession fails with OperationInProgress while a session is held, and ending an
// unknown identifier changes nothing. Only ending the holder's own identifier frees the
// coordinator, and the next session gets a new identifier.
TEST(FirmwareOperationCoordinator, HoldsOneSessionUntilItsOwnerEndsIt) {
    FirmwareOperationCoordinator coordinator;
    const QUuid first = async_test::run(coordinator.beginSession({}));
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(coordinator.currentSession(), first);

    const auto refused =
        async_test::failure<FirmwareUpdateWorkflowError>(coordinator.beginSession({}));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->is<FirmwareUpdateWorkflowError::OperationInProgress>());
    EXPECT_EQ(coordinator.currentSession(), first);

    // Ending someone else's session leaves the holder in place.
    async_test::run(coordinator.endSession(QUuid::createUuid()));
    EXPECT_EQ(coordinator.currentSession(), first);
    EXPECT_TRUE(async_test::failure<FirmwareUpdateWorkflowError>(coordinator.beginSession({})));

    async_test::run(coordinator.endSession(first));
    EXPECT_EQ(coordinator.currentSession(), std::nullopt);
    const QUuid second = async_test::run(coordinator.beginSession({}));
    EXPECT_NE(second, first);
    EXPECT_EQ(coordinator.currentSession(), second);
}

// A session that has ended and a session replaced by a newer one both fail validation with
// CancellationError, not with a workflow error; only the current identifier passes.
TEST(FirmwareOperationCoordinator, OnlyTheCurrentSessionValidates) {
    FirmwareOperationCoordinator coordinator;
    const QUuid old = async_test::run(coordinator.beginSession({}));
    async_test::run(coordinator.validateSession(old, {}));
    async_test::run(coordinator.endSession(old));
    // Ended, nothing current.
    EXPECT_TRUE(async_test::failure<CancellationError>(coordinator.validateSession(old, {})));

    const QUuid current = async_test::run(coordinator.beginSession({}));
    // Superseded by a newer session.
    EXPECT_TRUE(async_test::failure<CancellationError>(coordinator.validateSession(old, {})));
    async_test::run(coordinator.validateSession(current, {}));
}

// A stopped token makes beginSession and validateSession fail without changing the current
// session, while endSession takes no token, so a cancelled owner can still release its session.
TEST(FirmwareOperationCoordinator, CancelledCallerCannotBeginOrValidateButCanEnd) {
    FirmwareOperationCoordinator coordinator;
    EXPECT_TRUE(async_test::failure<CancellationError>(coordinator.beginSession(cancelledToken())));
    EXPECT_EQ(coordinator.currentSession(), std::nullopt);

    const QUuid session = async_test::run(coordinator.beginSession({}));
    EXPECT_TRUE(async_test::failure<CancellationError>(
        coordinator.validateSession(session, cancelledToken())));
    EXPECT_EQ(coordinator.currentSession(), session);

    async_test::run(coordinator.endSession(session));
    EXPECT_EQ(coordinator.currentSession(), std::nullopt);
}

}  // namespace
