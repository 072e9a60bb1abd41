// A private D-Bus bus (dbus-daemon --session) on which a fake logind answers
// org.freedesktop.login1.Manager.Inhibit as logind does: with a file descriptor that stands
// for the lock. The test keeps the other end of each descriptor and so sees when the lock is
// given back (every copy closed). Needs a QCoreApplication.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class FakeLogind {
  public:
    // Starts the bus; with `serveLogind` false nobody owns org.freedesktop.login1 on it.
    explicit FakeLogind(bool serveLogind = true);
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Whether the bus runs (dbus-daemon is installed and started).
    bool running() const;
    // A client's connection to the bus, as an application's to the system bus.
    QDBusConnection clientConnection() const;

    // The arguments of each Inhibit call so far: what, who, why, mode.
    QList<QStringList> calls() const;
    // How many of the locks handed out are still held by someone.
    int locksHeld() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
