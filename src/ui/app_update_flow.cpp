/*
 * Runs the updater's self-update check and its installer download as coroutines. Each one is held
 * by its own ViewTask, whose guard tells whether the flow still exists and carries the stop token.
 * startCheck runs runCheck once. A cancelled fetch clears checkStarted_ and schedules retryCheck,
 * which calls startCheck again after the delay. A found update is stored in available_, announced
 * by changed(), and offered in a popup when no other is shown. startDownload then runs runDownload
 * on that stored info and ends on a saved or failed popup.
 */
#include "ui/app_update_flow.h"

#include <chrono>
#include <functional>
#include <utility>

#include "services/cancellation.h"
#include "ui/root_container_view.h"

namespace {

using namespace std::chrono_literals;

// Pause between a cancelled check and its next attempt.
constexpr std::chrono::milliseconds kCheckRetryDelay = 300ms;

}  // namespace

AppUpdateFlow::AppUpdateFlow(RootContainerView& root, std::shared_ptr<const void> taskTracker)
    : root_(root),
      check_(this, taskTracker),
      retry_(this, taskTracker),
      download_(this, taskTracker) {}

AppUpdateFlow::~AppUpdateFlow() {
    check_.stop();
    retry_.stop();
    download_.stop();
}

void AppUpdateFlow::startCheck() {
    // Repeated calls do nothing until a cancelled check clears the flag.
    if (checkStarted_) return;
    checkStarted_ = true;
    runCheck(check_.restart());
}

void AppUpdateFlow::cancelCheck() {
    check_.stop();
}

QCoro::Task<> AppUpdateFlow::runCheck(ViewTaskGuard guard) {
    const std::shared_ptr<const AppUpdateService> service = root_.environment().appUpdateService;
    // Without a service the check ends quietly, and checkStarted_ stays true, so startCheck never
    // asks again.
    if (!service) co_return;

    std::optional<AppSoftwareUpdateInfo> info;
    std::exception_ptr failure;
    try {
        info = co_await service->fetchAvailableUpdate(guard.stop());
    } catch (...) {
        failure = std::current_exception();
    }
    // A stopped check is a dropped request: it answers the stop itself, by starting again.
    if (!guard.ownerAlive()) co_return;

    // Only a cancelled check is retried; every other failure is logged once and checkStarted_
    // stays set, so no further check runs.
    if (failure) {
        const ViewTaskError error = ViewTaskError::decode(failure);
        switch (error.kind) {
            case ViewTaskError::Kind::cancelled:
                // Cleared first so that the startCheck reached through retryCheck passes its
                // guard.
                checkStarted_ = false;
                retryCheck(retry_.restart());
                co_return;
            case ViewTaskError::Kind::network:
                root_.environment().writeLine(QStringLiteral("App update URL error: ") +
                                              error.description);
                co_return;
            case ViewTaskError::Kind::appUpdate:
                root_.environment().writeLine(QStringLiteral("App update service error: ") +
                                              error.description);
                co_return;
            case ViewTaskError::Kind::serverAnswer:
            case ViewTaskError::Kind::other:
                root_.environment().writeLine(QStringLiteral("App update unknown error: ") +
                                              error.description);
                co_return;
        }
    }
    if (!info) co_return;
    available_ = info;
    Q_EMIT changed();
    // available_ is kept even when another popup blocks the offer, so startDownload can still use
    // it.
    if (!root_.activePopup()) root_.setPopup(UpdaterPopup::appUpdateAvailable(info->version));
}

QCoro::Task<> AppUpdateFlow::retryCheck(ViewTaskGuard guard) {
    co_await root_.environment().clock->sleep(kCheckRetryDelay, guard.stop());
    // A stopped retry, or one whose flow is gone, does not start the check.
    if (!guard.mayResume()) co_return;
    startCheck();
}

void AppUpdateFlow::startDownload() {
    // A second request while a download runs is ignored.
    if (downloadInProgress_) return;
    if (!available_) {
        // With nothing offered there is nothing to download; the popup is closed instead.
        root_.setPopup(std::nullopt);
        return;
    }
    ViewTaskGuard guard = download_.restart();
    setDownloadInProgress(true);
    // The info is copied into the coroutine's by-value parameter, so the download does not read
    // available_ again.
    runDownload(*available_, std::move(guard));
}

QCoro::Task<> AppUpdateFlow::runDownload(AppSoftwareUpdateInfo info, ViewTaskGuard guard) {
    const std::shared_ptr<const AppUpdateService> service = root_.environment().appUpdateService;
    QString installerPath;
    std::exception_ptr failure;
    try {
        // A missing service ends like a cancelled download: the flag clears and no failure popup
        // appears.
        if (!service) throw CancellationError();
        installerPath = co_await service->downloadInstaller(std::move(info), guard.stop());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.ownerAlive()) co_return;
    if (failure) {
        setDownloadInProgress(false);
        // A cancelled download only resets the flag; any other failure shows the popup, whose Try
        // again comes back to startDownload.
        if (!ViewTaskError::decode(failure).isCancelled()) {
            root_.setPopup(UpdaterPopup::appUpdateDownloadFailed());
        }
        co_return;
    }
    // The installer is never run: the popup says where it was saved and can open its folder;
    // the person starts it from there. The application ends when they close the popup.
    setDownloadInProgress(false);
    root_.setPopup(UpdaterPopup::appUpdateSaved(installerPath));
}

void AppUpdateFlow::setDownloadInProgress(bool inProgress) {
    if (downloadInProgress_ == inProgress) return;
    downloadInProgress_ = inProgress;
    Q_EMIT changed();
}

#include "moc_app_update_flow.cpp"
