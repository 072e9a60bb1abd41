/*
 * Decides what an outside stop request does from the current screen's ScreenStop kind, and reports
 * the outcome through say_ and quit_. request either quits at once, or, on the installing screen
 * once the installation has reached the headset, sets waiting_. It then connects
 * finishAfterInstallation to screen and popup changes, so the exit waits for the run's end. The
 * constructor's connection snapshots the applied-installation count on entering that screen, and
 * installationReachedHeadset compares against that snapshot.
 */
#include "ui/window_stop.h"

#include "services/device_io_coordinator.h"
#include "services/usb_manager.h"
#include "ui/root_container_view.h"

WindowStop::WindowStop(RootContainerView& root, std::function<void(int exitCode)> quit,
                       std::function<void(const QString& line)> say)
    : root_(root), quit_(std::move(quit)), say_(std::move(say)) {
    // The installations applied before this run's installing screen are not this run's.
    connect(&root_, &RootContainerView::currentScreenChanged, this, [this] {
        // The guard keeps the snapshot fixed while a stop already waits for the run.
        if (screenEntry(root_.currentScreen()).stop == ScreenStop::waitsForInstallation &&
            !waiting_) {
            appliedBeforeInstalling_ = UsbManager::appliedInstallations();
        }
    });
}

void WindowStop::request(const char* signalName) {
    if (waiting_) return;
    const QString asked = QString::fromLatin1(signalName) + QStringLiteral(": ");
    switch (screenEntry(root_.currentScreen()).stop) {
        case ScreenStop::waitsForInstallation:
            // An ended run, whether failed or on a closing screen, falls through to the plain
            // closing line with exit code 0.
            if (runEnded()) break;
            // True while a device call runs, or once the applied count differs from the snapshot
            // taken on entering the screen.
            if (installationReachedHeadset()) {
                waiting_ = true;
                say_(asked + QStringLiteral("the installation goes on to its end and the "
                                            "firmware version is checked before the updater "
                                            "closes."));
                // Both signals are watched: the finish comes as a screen change, and a failure as
                // a popup.
                connect(&root_, &RootContainerView::currentScreenChanged, this,
                        &WindowStop::finishAfterInstallation);
                connect(&root_, &RootContainerView::activePopupChanged, this,
                        &WindowStop::finishAfterInstallation);
                return;
            }
            say_(asked + QStringLiteral("the installation had not started; the headset is "
                                        "unchanged."));
            quit_(0);
            return;
        case ScreenStop::dropsDownload:
            if (runEnded()) break;
            say_(asked + QStringLiteral("the download was stopped; the headset is unchanged."));
            quit_(0);
            return;
        case ScreenStop::closesAtOnce:
            break;
    }
    say_(asked + QStringLiteral("closing."));
    quit_(0);
}

bool WindowStop::installationReachedHeadset() const {
    // On the installing screen the only device calls are the installation and the version
    // reads after it.
    return DeviceIOCoordinator::shared().isRunning() ||
           UsbManager::appliedInstallations() != appliedBeforeInstalling_;
}

bool WindowStop::runEnded() const {
    const std::optional<UpdaterPopup>& popup = root_.activePopup();
    // Any popup that is not a button prompt counts as a failure.
    const bool failed = popup && !popup->isButtonPrompt();
    return failed || screenEntry(root_.currentScreen()).stop == ScreenStop::closesAtOnce;
}

void WindowStop::finishAfterInstallation() {
    if (!runEnded()) return;
    // Drops every connection from root_ to this object, the constructor's included, so no later
    // change calls this again.
    disconnect(&root_, nullptr, this, nullptr);
    // Only the finish screen is a success (exit 0); any other end is reported with the error
    // message and exit code 1.
    if (root_.currentScreen() == AppScreen::finishView) {
        say_(QStringLiteral("The firmware was installed and verified; closing."));
        quit_(0);
        return;
    }
    say_(QStringLiteral("The installation failed: %1").arg(root_.updateErrorMessage()));
    quit_(1);
}
