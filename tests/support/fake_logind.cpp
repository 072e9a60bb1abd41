#include "fake_logind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QVariant>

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

}  // namespace

struct FakeLogind::State {
    QProcess daemon;
    QString address;
    QString serviceName = QStringLiteral("fake-logind-service");
    QString clientName = QStringLiteral("fake-logind-client");
    Manager manager;
};

FakeLogind::FakeLogind(bool serveLogind) : state_(std::make_unique<State>()) {
    state_->daemon.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!state_->daemon.waitForStarted(5000)) return;
    while (!state_->daemon.canReadLine() && state_->daemon.waitForReadyRead(5000)) {
    }
    state_->address = QString::fromUtf8(state_->daemon.readLine()).trimmed();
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
    state_->daemon.terminate();
    state_->daemon.waitForFinished(5000);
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
