// What the window does when it is asked to stop from outside (SIGTERM at logout or shutdown,
// SIGHUP, SIGINT): it never cuts a firmware transfer short.
//
// - Installing, once the device call runs or the image is on the headset: the run goes on,
//   through the headset's restart and the version check, while the window shows it; the
//   program ends when the run does (the finish screen, or a failure).
// - Anywhere else: it ends at once. A download is dropped, an installation that had not
//   reached the headset does not start, and a device call that runs (a headset being read)
//   is waited for as the process ends.
//
// Each case leaves one line on standard error that says what happened to the headset.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class RootContainerView;

class WindowStop : public QObject {
    Q_OBJECT

  public:
    // `quit` ends the application with an exit code; `say` writes a line for the person.
    WindowStop(RootContainerView& root, std::function<void(int exitCode)> quit,
               std::function<void(const QString& line)> say);

    // A stop request by `signalName` ("SIGTERM"). Requests while the window waits for an
    // installation change nothing.
    void request(const char* signalName);

    bool waitingForInstallation() const { return waiting_; }

  private:
    bool installationReachedHeadset() const;
    bool runEnded() const;
    void finishAfterInstallation();

    RootContainerView& root_;
    std::function<void(int)> quit_;
    std::function<void(const QString&)> say_;
    uint64_t appliedBeforeInstalling_ = 0;
    bool waiting_ = false;
};
