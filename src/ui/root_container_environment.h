// What the window's flow controller needs from the world. The application fills in its
// services and version; tests pass their own of everything. `withDefaults` is the one place
// that says what an empty member means.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "appupdate/app_update_service.h"
#include "firmware/firmware_update_manager.h"
#include "services/firmware_operation_coordinator.h"
#include "services/service_clock.h"
#include "services/sleep_inhibitor.h"

struct RootContainerEnvironment {
    std::shared_ptr<const FirmwareUpdateManager> firmwareUpdateManager;
    std::shared_ptr<const AppUpdateService> appUpdateService;
    ServiceClock* clock = &systemServiceClock();
    FirmwareOperationCoordinator* sessions = &FirmwareOperationCoordinator::shared();
    // Keeps the computer from sleeping and shutting down during an update run; none keeps
    // nothing awake (the tests' default).
    std::shared_ptr<const SleepInhibitor> sleepInhibitor;
    // The application's own version ("0.0.0" when the build declares none).
    QString version;
    // A uniformly random whole number from 0 to `maxInclusive`.
    std::function<uint64_t(uint64_t maxInclusive)> random;
    // Ends the application (the close button, declining a new version, closing the popup that
    // says where the installer was saved).
    std::function<void()> terminate;
    // Shows the saved installer to the person: opens the folder that holds it (the popup's
    // Open Folder).
    std::function<void(const QString& installerPath)> revealInstaller;
    // A line on standard output (the self-update check's failures).
    std::function<void(const QString& line)> writeLine;

    // This environment with every member left empty doing what the application does: the
    // system clock and the shared session coordinator, version "0.0.0", a system random
    // source, quitting the event loop, opening the installer's folder in the file manager,
    // and standard output.
    RootContainerEnvironment withDefaults() &&;
};
