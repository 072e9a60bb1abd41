#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>
#include <cstdio>

#include "app/cli_exit_codes.h"

namespace {

Q_LOGGING_CATEGORY(lcInstance, "halvik.instance", QtInfoMsg)

// The whole conversation: one line each way.
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
constexpr qint64 kLineLimit = 64;

// A first instance that has just taken the lock may not listen yet.
constexpr int kConnectWindowMs = 3000;
constexpr unsigned long kConnectRetryMs = 100;
// It answers from its event loop, which is busy while its window loads (seconds on a slow
// machine).
constexpr int kAnswerWindowMs = 10000;

QString runtimePath(const QString& file) {
    // Qt checks that the runtime directory is the user's own with owner-only access, and
    // makes a private one when XDG_RUNTIME_DIR is unset.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(file);
}

}  // namespace

SingleInstance::SingleInstance(const QString& name)
    : lockPath_(runtimePath(name + QStringLiteral(".lock"))),
      socketPath_(runtimePath(name + QStringLiteral(".socket"))),
      lock_(lockPath_) {
    // QLockFile's default also calls a lock older than 30 s stale, which would let a second
    // window in beside one that has run for a minute. Only a dead holder makes it stale.
    lock_.setStaleLockTime(0);
}

// The server (declared last) closes and removes its socket before the lock file goes.
SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim() {
    if (!lock_.tryLock(0)) {
        if (lock_.error() != QLockFile::LockFailedError) {
            // No runtime directory to write to: a window without the guard beats none.
            qCWarning(lcInstance) << "cannot take" << lockPath_ << "- another window may open";
            return Claim::first;
        }
        return askOtherToRaise() ? Claim::raisedOther : Claim::otherSilent;
    }
    listen();
    return Claim::first;
}

void SingleInstance::listen() {
    // A socket left by an instance that died is in the way; the lock says none other lives.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qCWarning(lcInstance) << "cannot listen on" << socketPath_ << ":" << server_->errorString();
        server_.reset();
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] { answer(peer); });
        }
    });
}

void SingleInstance::answer(QLocalSocket* peer) {
    if (!peer->canReadLine()) {
        // Only the one short line is expected; anything longer is not a later start.
        if (peer->bytesAvailable() > kLineLimit) peer->abort();
        return;
    }
    if (peer->readLine(kLineLimit) == kRaise) {
        Q_EMIT raiseRequested();
        peer->write(kRaised);
    }
    peer->disconnectFromServer();
}

void SingleInstance::raiseOnRequest(QWindow* window) {
    connect(this, &SingleInstance::raiseRequested, window, [window] {
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    });
}

bool SingleInstance::askOtherToRaise() const {
    const QDeadlineTimer connectDeadline(kConnectWindowMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(static_cast<int>(connectDeadline.remainingTime()))) break;
        if (connectDeadline.hasExpired()) return false;
        QThread::msleep(kConnectRetryMs);
    }
    socket.write(kRaise);
    const QDeadlineTimer answerDeadline(kAnswerWindowMs);
    if (!socket.waitForBytesWritten(static_cast<int>(answerDeadline.remainingTime()))) return false;
    while (!socket.canReadLine()) {
        if (answerDeadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(answerDeadline.remainingTime())))
            return false;
    }
    return socket.readLine(kLineLimit) == kRaised;
}

std::optional<int> claimOrLeave(SingleInstance& instance, const char* program) {
    switch (instance.claim()) {
        case SingleInstance::Claim::first:
            return std::nullopt;
        case SingleInstance::Claim::raisedOther:
            std::fprintf(stderr, "%s: the updater's window is already open; brought it forward\n",
                         program);
            return kExitOk;
        case SingleInstance::Claim::otherSilent:
            std::fprintf(stderr,
                         "%s: another halvik-updater holds the window but did not answer; "
                         "not opening a second one\n",
                         program);
            return kExitFailed;
    }
    return kExitFailed;
}
