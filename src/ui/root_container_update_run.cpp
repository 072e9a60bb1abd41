// The firmware update run of the flow controller: the screens, the simulated progress, the
// button prompt and the failure popups around a FirmwareUpdateRun.
#include <algorithm>
#include <chrono>
#include <utility>

#include "cancellation.h"
#include "device_commands.h"
#include "firmware_update_run.h"
#include "firmware_update_workflow_error.h"
#include "main_thread.h"
#include "network_error.h"
#include "root_container_view.h"
#include "updater_error.h"

namespace {

using namespace std::chrono_literals;

// Between the end of a phase (shown as 100) and the next screen.
constexpr std::chrono::milliseconds kPhasePause = 500ms;
constexpr std::chrono::milliseconds kDownloadTick = 100ms;
constexpr std::chrono::milliseconds kInstallTick = 50ms;
constexpr int kDownloadStep = 5;
// The simulations stop short of 100: only the real end of a phase shows it.
constexpr int kSimulatedCeiling = 99;

// Of the products that prompt (device_product_prompts), this one waits for the Phone button,
// the others for [-].
constexpr uint16_t kPhoneButtonProduct = 0x5530;

// The install phase creeps, slower as it goes, and stands still on one draw in seven.
double installIncrement(double value, uint64_t draw) {
    if (draw == 0) return 0;
    if (value < 30) return 0.025;
    if (value < 70) return 0.01;
    return 0.005;
}

}  // namespace

void RootContainerView::startFirmwareUpdate() {
    if (!detectedDevice_) {
        setUpdateErrorMessage(FirmwareUpdateWorkflowError::noDetectedDevice().description());
        setPopup(UpdaterPopup::updateFailed(QStringLiteral("Vex")));
        return;
    }
    tasks_.update.request_stop();
    tasks_.progress.request_stop();
    const QUuid attemptID = QUuid::createUuid();
    firmwareUpdateAttemptID_ = attemptID;
    tasks_.update = std::stop_source();
    runFirmwareUpdate(attemptID, *detectedDevice_, tasks_.update.get_token());
}

QCoro::Task<> RootContainerView::runFirmwareUpdate(QUuid attemptID, DetectedDevice device,
                                                   std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    // The run refers to the manager; this frame keeps it alive for as long as the run.
    const std::shared_ptr<const FirmwareUpdateManager> manager = environment_.firmwareUpdateManager;

    // The hooks' writes are not guarded by the attempt ID: the run checks its stop token
    // before each of them, and a superseded run has been stopped.
    FirmwareUpdateRunHooks hooks;
    hooks.downloadStarted = [this, life] {
        if (!life->alive) return;
        setScreen(AppScreen::firmwareDownloadView);
        setProgress(0);
        startProgress(ProgressPhase::download);
    };
    hooks.manifestFetched = [this, life](const FirmwareUpdateInfo& info) {
        if (!life->alive) return;
        firmwareInfo_ = info;
        Q_EMIT deviceChanged();
    };
    hooks.beforeInstall = [this, life](std::stop_token hookStop) {
        return pauseBeforeInstall(this, life, std::move(hookStop));
    };
    // Within the run, so that its session is ended only after the finish screen.
    hooks.afterInstall = [this, life, attemptID, device](FirmwareUpdateInfo installed,
                                                         std::stop_token hookStop) {
        return showInstalled(this, life, attemptID, device, std::move(installed),
                             std::move(hookStop));
    };

    FirmwareUpdateRun run(*manager, device, effectiveFirmwareInfo(),
                          buttonPromptHandler(attemptID, device), std::move(hooks),
                          *environment_.sessions);
    std::exception_ptr failure;
    try {
        co_await run.run(stop);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life->alive) co_return;
    applyRunFailure(failure, attemptID, device, run.stage());
}

QCoro::Task<> RootContainerView::pauseBeforeInstall(RootContainerView* view,
                                                    std::shared_ptr<Life> life,
                                                    std::stop_token stop) {
    if (!life->alive) throw CancellationError();
    throwIfCancelled(stop);
    ServiceClock* const clock = view->environment_.clock;
    view->stopProgress();
    view->setProgress(100);
    const bool paused = co_await clock->sleep(kPhasePause, stop);
    if (!life->alive || !paused) throw CancellationError();
    view->setScreen(AppScreen::firmwareInstallingView);
    view->setProgress(0);
    view->startProgress(ProgressPhase::install);
}

QCoro::Task<> RootContainerView::showInstalled(RootContainerView* view, std::shared_ptr<Life> life,
                                               QUuid attemptID, DetectedDevice device,
                                               FirmwareUpdateInfo installed, std::stop_token stop) {
    if (!life->alive) throw CancellationError();
    if (view->firmwareUpdateAttemptID_ == attemptID) {
        view->clearButtonPrompt();
        view->stopProgress();
        view->setProgress(100);
        device.currentVersion = installed.version;
        view->detectedDevice_ = std::move(device);
        view->firmwareInfo_ = std::move(installed);
        Q_EMIT view->deviceChanged();
    }
    ServiceClock* const clock = view->environment_.clock;
    const bool paused = co_await clock->sleep(kPhasePause, stop);
    if (!life->alive || !paused) throw CancellationError();
    if (view->firmwareUpdateAttemptID_ == attemptID) {
        view->firmwareUpdateAttemptID_.reset();
        view->clearButtonPrompt();
        view->setScreen(AppScreen::finishView);
    }
}

void RootContainerView::applyRunFailure(const std::exception_ptr& error, QUuid attemptID,
                                        const DetectedDevice& device, FirmwareUpdateStage stage) {
    // A run that is no longer current was replaced or abandoned; its end shows nothing.
    if (firmwareUpdateAttemptID_ != attemptID) return;
    firmwareUpdateAttemptID_.reset();
    clearButtonPrompt();
    stopProgress();

    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return;
    } catch (const NetworkError& e) {
        if (e.isCancelled()) return;
        description = e.description();
    } catch (const UpdaterError& e) {
        description = e.description();
    } catch (const std::exception& e) {
        description = QString::fromUtf8(e.what());
    } catch (...) {
    }
    setUpdateErrorMessage(description);
    switch (stage) {
        case FirmwareUpdateStage::manifestFetch:
            setPopup(UpdaterPopup::networkError());
            return;
        case FirmwareUpdateStage::download:
            setPopup(UpdaterPopup::downloadFailed(device.displayName));
            return;
        case FirmwareUpdateStage::installation:
            setPopup(UpdaterPopup::updateFailed(device.displayName));
            return;
    }
}

void RootContainerView::stopProgress() {
    tasks_.progress.request_stop();
}

void RootContainerView::startProgress(ProgressPhase phase) {
    tasks_.progress.request_stop();
    tasks_.progress = std::stop_source();
    runProgress(phase, tasks_.progress.get_token());
}

QCoro::Task<> RootContainerView::runProgress(ProgressPhase phase, std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    ServiceClock* const clock = environment_.clock;
    if (phase == ProgressPhase::download) {
        while (!stop.stop_requested() && updateProgress_ < kSimulatedCeiling) {
            co_await clock->sleep(kDownloadTick, stop);
            if (!life->alive || stop.stop_requested()) co_return;
            setProgress(std::min(updateProgress_ + kDownloadStep, kSimulatedCeiling));
        }
        co_return;
    }

    double value = updateProgress_;
    while (value < kSimulatedCeiling && !stop.stop_requested()) {
        co_await clock->sleep(kInstallTick, stop);
        if (!life->alive || stop.stop_requested()) co_return;
        // The headset waits for the person: the bar waits too.
        if (activePopup_ && activePopup_->isButtonPrompt()) continue;
        const uint64_t draw = environment_.random(6);
        value = std::min(value + installIncrement(value, draw), double(kSimulatedCeiling));
        setProgress(static_cast<int>(value));
    }
}

ButtonPromptHandler RootContainerView::buttonPromptHandler(QUuid attemptID, DetectedDevice device) {
    // Runs on the installing worker thread: it only posts; the checks run on the main thread.
    return [view = this, life = life_, attemptID, device = std::move(device)](bool active) {
        postToMainThread([view, life, attemptID, device, active] {
            if (life->alive) view->applyButtonPrompt(active, attemptID, device);
        });
    };
}

void RootContainerView::handleButtonPrompt(bool active, QUuid attemptID, DetectedDevice device) {
    buttonPromptHandler(attemptID, std::move(device))(active);
}

void RootContainerView::applyButtonPrompt(bool active, QUuid attemptID,
                                          const DetectedDevice& device) {
    if (firmwareUpdateAttemptID_ != attemptID) return;
    if (!device_product_prompts(device.productId)) return;
    if (currentScreen_ != AppScreen::firmwareInstallingView) return;
    if (active) {
        setPopup(UpdaterPopup::buttonPrompt(
            device.productId == kPhoneButtonProduct ? UpdateButton::phone : UpdateButton::minus));
    } else {
        clearButtonPrompt();
    }
}
