#include "tests/support/fake_logind.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QVariant>
#include <string>

extern char** environ;

namespace {

constexpr char kService[] = "org.freedesktop.login1";
constexpr char kPath[] = "/org/freedesktop/login1";
constexpr char kInterface[] = "org.freedesktop.login1.Manager";

class Manager final : public QDBusVirtualObject {
  public:
    QList<QStringList> calls;
    // Read ends of the pipes whose write ends were handed out; -1 once seen closed.
    QList<int> locks;

    ~Manager() override {
        for (int fd : locks)
            if (fd >= 0) close(fd);
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"Inhibit\">"
                   "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                   "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                   "<arg type=\"h\" direction=\"out\"/></method></interface>")
            .arg(QString::fromLatin1(kInterface));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kInterface) ||
            message.member() != QLatin1String("Inhibit")) {
            return false;
        }
        QStringList arguments;
        for (const QVariant& argument : message.arguments())
            arguments << argument.toString();
        calls << arguments;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        locks << ends[0];
        {
            const QDBusUnixFileDescriptor lock(ends[1]);  // a copy of its own
            connection.send(message.createReply(QVariant::fromValue(lock)));
        }
        close(ends[1]);
        return true;
    }
};

// The first line the daemon writes to `fd`, waiting at most five seconds for it.
QString firstLine(int fd) {
    std::string line;
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        char c;
        if (poll(&readable, 1, 5000) != 1 || read(fd, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return QString::fromStdString(line).trimmed();
}

}  // namespace

struct FakeLogind::State {
    pid_t daemon = -1;
    int output = -1;  // the daemon's standard output, kept open while it runs
    QString address;
    QString serviceName = QStringLiteral("fake-logind-service");
    QString clientName = QStringLiteral("fake-logind-client");
    Manager manager;
};

FakeLogind::FakeLogind(bool serveLogind) : state_(std::make_unique<State>()) {
    // Started with posix_spawn, not QProcess: QProcess starts its child with
    // clone(CLONE_VM | CLONE_VFORK), and the thread sanitizer's clone hook then runs the child's
    // after-fork step on the parent thread's own state (the child shares its memory), which
    // leaves the test's main thread ignoring every lock it takes from then on. Every hand-over
    // to a worker thread after that looked like a race.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string arguments[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address"};
    char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                    arguments[3].data(), arguments[4].data(), nullptr};
    const bool spawned =
        posix_spawnp(&state_->daemon, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    state_->output = output[0];
    if (!spawned) {
        state_->daemon = -1;
        return;
    }
    state_->address = firstLine(state_->output);
    if (state_->address.isEmpty()) return;
    QDBusConnection service = QDBusConnection::connectToBus(state_->address, state_->serviceName);
    if (serveLogind) {
        service.registerVirtualObject(QString::fromLatin1(kPath), &state_->manager);
        service.registerService(QString::fromLatin1(kService));
    }
}

FakeLogind::~FakeLogind() {
    QDBusConnection::disconnectFromBus(state_->clientName);
    QDBusConnection::disconnectFromBus(state_->serviceName);
    if (state_->daemon > 0) {
        // SIGTERM ends the daemon at once; one that does not end within five seconds is killed.
        kill(state_->daemon, SIGTERM);
        const int ended = static_cast<int>(syscall(SYS_pidfd_open, state_->daemon, 0));
        pollfd exited{ended, POLLIN, 0};
        if (ended < 0 || poll(&exited, 1, 5000) != 1) kill(state_->daemon, SIGKILL);
        if (ended >= 0) close(ended);
        waitpid(state_->daemon, nullptr, 0);
    }
    if (state_->output >= 0) close(state_->output);
}

bool FakeLogind::running() const {
    return !state_->address.isEmpty();
}

QDBusConnection FakeLogind::clientConnection() const {
    return QDBusConnection::connectToBus(state_->address, state_->clientName);
}

QList<QStringList> FakeLogind::calls() const {
    return state_->manager.calls;
}

int FakeLogind::locksHeld() const {
    int held = 0;
    for (int& fd : state_->manager.locks) {
        if (fd < 0) continue;
        pollfd closed{fd, POLLIN, 0};
        // With every write end closed the read end reports the end of the stream.
        if (poll(&closed, 1, 0) == 1) {
            close(fd);
            fd = -1;
            continue;
        }
        ++held;
    }
    return held;
}
