/*
 * Asks the update service whether a newer updater is offered and prints the result on standard
 * output; both outcomes, an offer or none, end with kExitOk, so the exit code does not tell them
 * apart.
 */
#include "app/self_update_command.h"

#include <cstdio>

#include "app/cli_exit_codes.h"
#include "firmware/visible_text.h"

QCoro::Task<int> checkForUpdaterUpdate(AppUpdateService service, std::stop_token stop) {
    const std::optional<AppSoftwareUpdateInfo> offer = co_await service.fetchAvailableUpdate(stop);
    // An empty optional means the service offers no newer version.
    if (!offer) {
        std::printf("The updater is up to date (version %s).\n",
                    service.currentVersion.toUtf8().constData());
        co_return kExitOk;
    }
    // The version and the address come from the server: control characters escaped.
    std::printf("A newer updater is available: version %s (this is %s).\n",
                visibleText(offer->version).toUtf8().constData(),
                service.currentVersion.toUtf8().constData());
    std::printf("Installer: %s\n", visibleText(offer->downloadURL.toString()).toUtf8().constData());
    co_return kExitOk;
}
