// The firmware update run as the window shows it: the download and installing screens with
// their percentage (the transfer's real figure, simulated where none is known), the headset's
// button prompt, the finish screen, and the failure popup chosen by the stage that failed. A run's
// results apply only while its attempt ID is current; going home or a new run replaces it.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>

#include "firmware/firmware_update_info.h"
#include "firmware/firmware_update_run.h"
#include "services/button_prompt_callback_context.h"
#include "services/detected_device.h"
#include "ui/stage_progress.h"
#include "ui/view_task.h"

class RootContainerView;

// The two progress screens' simulations.
enum class ProgressPhase { download, install };

class FirmwareUpdateFlow : public QObject {
    Q_OBJECT

  public:
    FirmwareUpdateFlow(RootContainerView& root, std::shared_ptr<const void> taskTracker);
    ~FirmwareUpdateFlow() override;

    // Next on the firmware update screen: starts a run for the recognised headset, stopping
    // one that is still opening its session. Without a headset, the update-failed popup.
    void start();
    // Going home: the run in flight, if any, is no longer current and is stopped, and so is
    // the progress simulation.
    void abandon();

    // Restarts the progress simulation of a phase; it only moves the number forward, stops
    // short of 100, and stands aside while real figures arrive.
    void startProgress(ProgressPhase phase);
    void stopProgress();
    void setProgress(int progress);

    // The installation's button prompt for the run `attemptID`. Callable from any thread:
    // it only posts to the main thread, where it shows or clears the buttonPrompt popup
    // while that run is current and installing a product that prompts.
    void handleButtonPrompt(bool active, QUuid attemptID, DetectedDevice device);

    int progress() const { return progress_; }
    // The installing screen's stage line: what the installation does now, "" before it starts.
    QString installStatus() const;
    std::optional<QUuid> attemptID() const { return attemptID_; }

  Q_SIGNALS:
    void progressChanged();
    void installStatusChanged();

  private:
    QCoro::Task<> run(QUuid attemptID, DetectedDevice device, ViewTaskGuard guard);
    QCoro::Task<> pauseBeforeInstall(ViewTaskGuard guard, std::stop_token stop);
    QCoro::Task<> showInstalled(ViewTaskGuard guard, QUuid attemptID, DetectedDevice device,
                                FirmwareUpdateInfo installed, std::stop_token stop);
    QCoro::Task<> runProgress(ProgressPhase phase, ViewTaskGuard guard);
    ButtonPromptHandler buttonPromptHandler(QUuid attemptID, DetectedDevice device);
    void applyButtonPrompt(bool active, QUuid attemptID, const DetectedDevice& device);
    // A new stage starts at 0; a stage that has really ended shows 100.
    void beginStage(StageProgress::Stage stage);
    void finishStage();
    // A real figure of the running stage; the bar holds still under the button prompt.
    void applyTransferProgress(TransferProgress progress);
    void setInstallStep(std::optional<InstallStep> step);
    bool buttonPromptShown() const;
    void applyFailure(const std::exception_ptr& error, QUuid attemptID,
                      const DetectedDevice& device, FirmwareUpdateStage stage);

    RootContainerView& root_;
    std::optional<QUuid> attemptID_;
    int progress_ = 0;
    StageProgress stage_{StageProgress::Stage::download};
    std::optional<InstallStep> installStep_;
    TransferProgress blocks_;
    ViewTask run_;
    ViewTask progressTask_;
};
