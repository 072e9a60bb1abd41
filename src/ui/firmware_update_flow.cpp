#include "ui/firmware_update_flow.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "services/cancellation.h"
#include "services/firmware_update_service.h"
#include "services/firmware_update_workflow_error.h"
#include "services/main_thread.h"
#include "ui/root_container_view.h"

namespace {

using namespace std::chrono_literals;

// Between the end of a phase (shown as 100) and the next screen.
constexpr std::chrono::milliseconds kPhasePause = 500ms;
constexpr std::chrono::milliseconds kDownloadTick = 100ms;
constexpr std::chrono::milliseconds kInstallTick = 50ms;
constexpr int kDownloadStep = 5;
// The most install ticks slept through at once (10 s), for draws that keep standing still.
constexpr size_t kInstallTicksAhead = 200;

// The install phase creeps, slower as it goes, and stands still on one draw in seven.
double installIncrement(double value, uint64_t draw) {
    if (draw == 0) return 0;
    if (value < 30) return 0.025;
    if (value < 70) return 0.01;
    return 0.005;
}

}  // namespace

FirmwareUpdateFlow::FirmwareUpdateFlow(RootContainerView& root,
                                       std::shared_ptr<const void> taskTracker)
    : root_(root), run_(this, taskTracker), progressTask_(this, taskTracker) {}

FirmwareUpdateFlow::~FirmwareUpdateFlow() {
    run_.stop();
    progressTask_.stop();
}

void FirmwareUpdateFlow::start() {
    const std::optional<DetectedDevice> device = root_.detectedDevice();
    if (!device) {
        root_.setUpdateErrorMessage(FirmwareUpdateWorkflowError::noDetectedDevice().description());
        root_.setPopup(UpdaterPopup::updateFailed(QStringLiteral("Vex")));
        return;
    }
    ViewTaskGuard guard = run_.restart();
    progressTask_.stop();
    const QUuid attemptID = QUuid::createUuid();
    attemptID_ = attemptID;
    run(attemptID, *device, std::move(guard));
}

void FirmwareUpdateFlow::abandon() {
    attemptID_.reset();
    run_.stop();
    progressTask_.stop();
}

QCoro::Task<> FirmwareUpdateFlow::run(QUuid attemptID, DetectedDevice device, ViewTaskGuard guard) {
    // The run refers to the manager and the inhibitor; this frame keeps them alive for as long
    // as the run.
    const std::shared_ptr<const FirmwareUpdateManager> manager =
        root_.environment().firmwareUpdateManager;
    const std::shared_ptr<const SleepInhibitor> keepAwake = root_.environment().sleepInhibitor;

    // The hooks' writes are not guarded by the attempt ID: the run checks its stop token
    // before each of them, and a superseded run has been stopped.
    FirmwareUpdateRunHooks hooks;
    hooks.downloadStarted = [this, guard] {
        if (!guard.ownerAlive()) return;
        root_.setScreen(AppScreen::firmwareDownloadView);
        beginStage(StageProgress::Stage::download);
        startProgress(ProgressPhase::download);
    };
    // Only while the run is current: the figures of a superseded run's transfer change nothing.
    const auto progress = [this, guard, attemptID](TransferProgress figure) {
        if (guard.ownerAlive() && attemptID_ == attemptID) applyTransferProgress(figure);
    };
    hooks.downloadProgress = progress;
    hooks.installProgress = [this, guard, attemptID](TransferProgress figure) {
        if (!guard.ownerAlive() || attemptID_ != attemptID) return;
        applyTransferProgress(figure);
        if (installStep_ == InstallStep::writing && figure != blocks_) {
            blocks_ = figure;
            Q_EMIT installStatusChanged();
        }
    };
    hooks.installStep = [this, guard, attemptID](InstallStep step) {
        if (guard.ownerAlive() && attemptID_ == attemptID) setInstallStep(step);
    };
    hooks.manifestFetched = [this, guard](const FirmwareUpdateInfo& info) {
        if (!guard.ownerAlive()) return;
        root_.setDetectedDevice(root_.detectedDevice(), info);
    };
    hooks.beforeInstall = [this, guard](std::stop_token stop) {
        return pauseBeforeInstall(guard, std::move(stop));
    };
    // Within the run, so that its session is ended only after the finish screen.
    hooks.afterInstall = [this, guard, attemptID, device](FirmwareUpdateInfo installed,
                                                          std::stop_token stop) {
        return showInstalled(guard, attemptID, device, std::move(installed), std::move(stop));
    };

    FirmwareUpdateRun updateRun(*manager, device, root_.effectiveFirmwareInfo(),
                                buttonPromptHandler(attemptID, device), std::move(hooks),
                                *root_.environment().sessions);
    updateRun.keepAwakeWith(keepAwake.get());
    std::exception_ptr failure;
    try {
        co_await updateRun.run(guard.stop());
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.ownerAlive()) co_return;
    applyFailure(failure, attemptID, device, updateRun.stage());
}

QCoro::Task<> FirmwareUpdateFlow::pauseBeforeInstall(ViewTaskGuard guard, std::stop_token stop) {
    if (!guard.ownerAlive()) throw CancellationError();
    throwIfCancelled(stop);
    ServiceClock* const clock = root_.environment().clock;
    stopProgress();
    finishStage();
    const bool paused = co_await clock->sleep(kPhasePause, stop);
    if (!guard.ownerAlive() || !paused) throw CancellationError();
    setInstallStep(std::nullopt);
    root_.setScreen(AppScreen::firmwareInstallingView);
    beginStage(StageProgress::Stage::install);
    startProgress(ProgressPhase::install);
}

QCoro::Task<> FirmwareUpdateFlow::showInstalled(ViewTaskGuard guard, QUuid attemptID,
                                                DetectedDevice device, FirmwareUpdateInfo installed,
                                                std::stop_token stop) {
    if (!guard.ownerAlive()) throw CancellationError();
    if (attemptID_ == attemptID) {
        root_.clearButtonPrompt();
        stopProgress();
        finishStage();
        device.currentVersion = installed.version;
        root_.setDetectedDevice(std::move(device), std::move(installed));
    }
    ServiceClock* const clock = root_.environment().clock;
    const bool paused = co_await clock->sleep(kPhasePause, stop);
    if (!guard.ownerAlive() || !paused) throw CancellationError();
    if (attemptID_ == attemptID) {
        attemptID_.reset();
        root_.clearButtonPrompt();
        root_.setScreen(AppScreen::finishView);
    }
}

void FirmwareUpdateFlow::applyFailure(const std::exception_ptr& error, QUuid attemptID,
                                      const DetectedDevice& device, FirmwareUpdateStage stage) {
    // A run that is no longer current was replaced or abandoned; its end shows nothing.
    if (attemptID_ != attemptID) return;
    attemptID_.reset();
    root_.clearButtonPrompt();
    stopProgress();

    const ViewTaskError decoded = ViewTaskError::decode(error);
    if (decoded.isCancelled()) return;
    root_.setUpdateErrorMessage(decoded.description);
    UpdaterPopup popup = stage == FirmwareUpdateStage::manifestFetch ? UpdaterPopup::networkError()
                         : stage == FirmwareUpdateStage::download
                             ? UpdaterPopup::downloadFailed(device.displayName)
                             : UpdaterPopup::updateFailed(device.displayName);
    // What happened and the headset's state, under the popup's message.
    popup.detail = decoded.detail;
    root_.setPopup(std::move(popup));
}

void FirmwareUpdateFlow::setInstallStep(std::optional<InstallStep> step) {
    if (installStep_ == step) return;
    installStep_ = step;
    blocks_ = {};
    Q_EMIT installStatusChanged();
}

QString FirmwareUpdateFlow::installStatus() const {
    if (!installStep_) return {};
    switch (*installStep_) {
        case InstallStep::writing:
            if (blocks_.total <= 0) return tr("Writing the firmware.");
            //: %1 and %2 count the firmware's data blocks sent to the headset
            return tr("Writing the firmware: block %1 of %2.").arg(blocks_.done).arg(blocks_.total);
        case InstallStep::restarting:
            return tr("Waiting for the headset to restart.");
        case InstallStep::verifying:
            return tr("Checking the installed version.");
    }
    return {};
}

void FirmwareUpdateFlow::setProgress(int progress) {
    if (progress_ == progress) return;
    progress_ = progress;
    Q_EMIT progressChanged();
}

void FirmwareUpdateFlow::stopProgress() {
    progressTask_.stop();
}

void FirmwareUpdateFlow::startProgress(ProgressPhase phase) {
    runProgress(phase, progressTask_.restart());
}

void FirmwareUpdateFlow::beginStage(StageProgress::Stage stage) {
    stage_ = StageProgress(stage);
    setProgress(stage_.shown());
}

void FirmwareUpdateFlow::finishStage() {
    stage_.finish();
    setProgress(stage_.shown());
}

bool FirmwareUpdateFlow::buttonPromptShown() const {
    return root_.activePopup() && root_.activePopup()->isButtonPrompt();
}

void FirmwareUpdateFlow::applyTransferProgress(TransferProgress progress) {
    // The headset waits for the person: the bar waits too.
    if (buttonPromptShown()) return;
    stage_.real(progress);
    setProgress(stage_.shown());
}

QCoro::Task<> FirmwareUpdateFlow::runProgress(ProgressPhase phase, ViewTaskGuard guard) {
    ServiceClock* const clock = root_.environment().clock;
    const bool download = phase == ProgressPhase::download;
    while (guard.mayResume() && stage_.shown() < StageProgress::kCeiling) {
        // The install phase's ticks are drawn ahead up to the one that changes the shown whole
        // percentage, and slept through at once: late in an installation (the restart wait)
        // that is one wake-up every ten seconds or so instead of twenty a second.
        std::vector<double> increments;
        if (!download && stage_.simulating() && !buttonPromptShown()) {
            StageProgress ahead = stage_;
            while (increments.size() < kInstallTicksAhead && ahead.shown() == stage_.shown()) {
                const uint64_t draw = root_.environment().random(6);
                increments.push_back(installIncrement(ahead.shown(), draw));
                ahead.simulate(increments.back());
            }
        }
        const auto ticks = static_cast<int>(std::max<size_t>(increments.size(), 1));
        co_await clock->sleep((download ? kDownloadTick : kInstallTick) * ticks, guard.stop());
        if (!guard.mayResume()) co_return;
        // Real figures are arriving, or the headset waits for the person.
        if (!stage_.simulating() || buttonPromptShown()) continue;
        if (download) {
            stage_.simulate(kDownloadStep);
        } else if (increments.empty()) {
            const uint64_t draw = root_.environment().random(6);
            stage_.simulate(installIncrement(stage_.shown(), draw));
        } else {
            for (const double increment : increments)
                stage_.simulate(increment);
        }
        setProgress(stage_.shown());
    }
}

ButtonPromptHandler FirmwareUpdateFlow::buttonPromptHandler(QUuid attemptID,
                                                            DetectedDevice device) {
    // Runs on the installing worker thread: it only posts; the checks run on the main thread,
    // where the QPointer is safe to test.
    return [flow = QPointer<FirmwareUpdateFlow>(this), attemptID,
            device = std::move(device)](bool active) {
        postToMainThread([flow, attemptID, device, active] {
            if (flow) flow->applyButtonPrompt(active, attemptID, device);
        });
    };
}

void FirmwareUpdateFlow::handleButtonPrompt(bool active, QUuid attemptID, DetectedDevice device) {
    buttonPromptHandler(attemptID, std::move(device))(active);
}

void FirmwareUpdateFlow::applyButtonPrompt(bool active, QUuid attemptID,
                                           const DetectedDevice& device) {
    if (attemptID_ != attemptID) return;
    const std::optional<UpdateButton> button =
        FirmwareUpdateService::promptButton(device.productId);
    if (!button) return;
    if (root_.currentScreen() != AppScreen::firmwareInstallingView) return;
    if (active) {
        root_.setPopup(UpdaterPopup::buttonPrompt(*button));
    } else {
        root_.clearButtonPrompt();
    }
}

#include "moc_firmware_update_flow.cpp"
