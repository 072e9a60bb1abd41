// The window's asynchronous work as its flow objects run it: one ViewTask per kind of task,
// restarted for each new piece of work, and the guard a task's coroutine holds to decide
// whether it may still apply its results when it resumes. ViewTaskError decodes what a task
// failed with, once, for every flow.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <stop_token>

// What a running task holds: its owner (a QPointer, so a task that resumes after the owner
// went finds it gone), its stop token, and a share of the owner's task tracker.
class ViewTaskGuard {
  public:
    ViewTaskGuard(QObject* owner, std::stop_token stop, std::shared_ptr<const void> tracker)
        : owner_(owner), stop_(std::move(stop)), tracker_(std::move(tracker)) {}

    // The owner lives and the task was not stopped: its results may be applied.
    bool mayResume() const { return !owner_.isNull() && !stop_.stop_requested(); }
    // The owner lives, whether or not the task was stopped (for tasks that answer a stop
    // themselves, such as a check that starts again).
    bool ownerAlive() const { return !owner_.isNull(); }
    const std::stop_token& stop() const { return stop_; }

  private:
    QPointer<QObject> owner_;
    std::stop_token stop_;
    std::shared_ptr<const void> tracker_;
};

// One kind of task of a flow object: at most one runs; starting the next stops the last.
// The owner stops its tasks first thing in its destructor, before its state goes.
class ViewTask {
  public:
    ViewTask(QObject* owner, std::shared_ptr<const void> tracker)
        : owner_(owner), tracker_(std::move(tracker)) {}
    ViewTask(const ViewTask&) = delete;
    ViewTask& operator=(const ViewTask&) = delete;
    ~ViewTask() { stop(); }

    // Stops the running task, if any, and gives the next one its guard.
    ViewTaskGuard restart() {
        source_.request_stop();
        source_ = std::stop_source();
        return ViewTaskGuard(owner_, source_.get_token(), tracker_);
    }
    void stop() { source_.request_stop(); }

  private:
    QObject* owner_;
    std::shared_ptr<const void> tracker_;
    std::stop_source source_;
};

// What a task failed with, as the interface tells it apart.
struct ViewTaskError {
    enum class Kind {
        // Stopped, or a request the platform dropped: never shown.
        cancelled,
        // The server could not be reached or the transfer broke off.
        network,
        // The firmware server answered with an error status or an unreadable manifest.
        serverAnswer,
        // The self-update service refused (AppUpdateError).
        appUpdate,
        // Everything else: recognition, device, file and workflow errors.
        other,
    };

    Kind kind = Kind::other;
    // The error's user-visible text, unchanged.
    QString description;
    // The headset is there but this program cannot use it: its node refuses this user (no
    // udev rule), or another updater has it open. The description says why and what to do.
    bool headsetUnusable = false;
    // The error's detail line (UpdaterError::detail): why it failed, when known.
    QString detail = QString();

    static ViewTaskError decode(const std::exception_ptr& error);
    bool isCancelled() const { return kind == Kind::cancelled; }
    // Reaching the server or reading its answer failed: the network popup's case.
    bool isNetworkProblem() const { return kind == Kind::network || kind == Kind::serverAnswer; }
};
