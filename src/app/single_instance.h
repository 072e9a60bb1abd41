// One updater window per user. The first halvik-updater holds a lock file in the user's
// runtime directory and listens on a local socket beside it; a later one finds the lock
// taken, asks the first over the socket to bring its window forward, and ends. Two windows
// would otherwise each believe they are alone with the headset.
//
// The runtime directory is the user's own (XDG_RUNTIME_DIR, mode 0700; Qt makes a private one
// when it is unset), and the socket is made for its owner only. The lock of a process that
// died is found stale and taken over; the lock of a live process is never taken, however old.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QLocalSocket;
class QWindow;

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    enum class Claim {
        first,        // this process holds the lock and listens
        raisedOther,  // another instance runs and brought its window forward
        otherSilent,  // another instance holds the lock but did not answer in time
    };

    // Files named after `name` ("halvik-updater") in the runtime directory.
    explicit SingleInstance(const QString& name);
    ~SingleInstance() override;

    // Call once, on the main thread after the QGuiApplication, before the window opens. Blocks
    // only when another instance holds the lock: a few seconds at most while that one starts
    // up or answers.
    Claim claim();

    // From now on, a later start's request shows, raises and activates `window`.
    void raiseOnRequest(QWindow* window);

    QString socketPath() const { return socketPath_; }

  Q_SIGNALS:
    // A later start asked for the window (only after Claim::first).
    void raiseRequested();

  private:
    void listen();
    void answer(QLocalSocket* peer);
    bool askOtherToRaise() const;

    QString lockPath_;
    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// For the program's start: claims the window for this process, or, when another holds it,
// says so on standard error and gives the exit code to end with (0 when that window was
// brought forward, 1 when it did not answer).
std::optional<int> claimOrLeave(SingleInstance& instance, const char* program);
