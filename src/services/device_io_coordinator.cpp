/*
 * Gives the one process-wide coordinator, created on first use.
 */
#include "services/device_io_coordinator.h"

DeviceIOCoordinator& DeviceIOCoordinator::shared() {
    static DeviceIOCoordinator instance;
    return instance;
}
