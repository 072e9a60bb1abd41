// The updater's offer of a newer version of itself: the check once per start (started again
// 0.3 s after a dropped request), the new-version popup, and the installer download, which
// ends on a popup that says where the installer was saved.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

#include "appupdate/app_software_update_info.h"
#include "ui/view_task.h"

class RootContainerView;

class AppUpdateFlow : public QObject {
    Q_OBJECT

  public:
    AppUpdateFlow(RootContainerView& root, std::shared_ptr<const void> taskTracker);
    ~AppUpdateFlow() override;

    // Asks the server once; a newer version is offered by a popup when no other is shown.
    // Failures are only written to standard output.
    void startCheck();
    // Stops a running check the way the platform drops a request: it ends as a cancelled
    // request, so the check starts again 0.3 s later.
    void cancelCheck();
    // The offer's Next and its failure popup's Try again; ignored while a download runs.
    void startDownload();

    bool checkStarted() const { return checkStarted_; }
    const std::optional<AppSoftwareUpdateInfo>& available() const { return available_; }
    bool isDownloadInProgress() const { return downloadInProgress_; }

  Q_SIGNALS:
    // `available` or `isDownloadInProgress` changed.
    void changed();

  private:
    QCoro::Task<> runCheck(ViewTaskGuard guard);
    QCoro::Task<> retryCheck(ViewTaskGuard guard);
    QCoro::Task<> runDownload(AppSoftwareUpdateInfo info, ViewTaskGuard guard);
    void setDownloadInProgress(bool inProgress);

    RootContainerView& root_;
    bool checkStarted_ = false;
    std::optional<AppSoftwareUpdateInfo> available_;
    bool downloadInProgress_ = false;
    // Last, so that they stop before the state above goes.
    ViewTask check_;
    ViewTask retry_;
    ViewTask download_;
};
