#include "self_update_command.h"

#include <cstdio>

#include "cli_exit_codes.h"

QCoro::Task<int> checkForUpdaterUpdate(const AppUpdateService& service, std::stop_token stop) {
    const std::optional<AppSoftwareUpdateInfo> offer = co_await service.fetchAvailableUpdate(stop);
    if (!offer) {
        std::printf("The updater is up to date (version %s).\n",
                    service.currentVersion.toUtf8().constData());
        co_return kExitOk;
    }
    std::printf("A newer updater is available: version %s (this is %s).\n",
                offer->version.toUtf8().constData(), service.currentVersion.toUtf8().constData());
    std::printf("Installer: %s\n", offer->downloadURL.toString().toUtf8().constData());
    co_return kExitOk;
}
