/*
 * Takes a logind inhibitor lock by an asynchronous D-Bus call. A Hold shares its State with the
 * reply handler. The handler marks the answer received and stores the descriptor only while the
 * hold is unreleased. Destroying a Hold marks it released and drops its descriptor.
 */
#include "services/sleep_inhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace {

constexpr char kService[] = "org.freedesktop.login1";
constexpr char kPath[] = "/org/freedesktop/login1";
constexpr char kInterface[] = "org.freedesktop.login1.Manager";
constexpr char kWhat[] = "sleep:shutdown:idle";
constexpr char kMode[] = "block";

}  // namespace

struct SleepInhibitor::Hold::State {
    bool released = false;
    bool answered = false;
    // logind's lock: held while this descriptor (a duplicate of the one received) is open.
    QDBusUnixFileDescriptor lock;
};

// The old state is moved into a temporary Hold whose destructor releases this hold's lock before
// the other's state is taken over.
SleepInhibitor::Hold& SleepInhibitor::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        Hold gone(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

SleepInhibitor::Hold::~Hold() {
    if (!state_) return;
    state_->released = true;
    // The handler may still own this state, so a reply arriving later finds released set and keeps
    // nothing.
    state_->lock = QDBusUnixFileDescriptor();
}

bool SleepInhibitor::Hold::held() const {
    return state_ && state_->lock.isValid();
}

bool SleepInhibitor::Hold::pending() const {
    return state_ && !state_->answered;
}

SleepInhibitor::SleepInhibitor(QDBusConnection bus) : bus_(std::move(bus)) {}

SleepInhibitor::Hold SleepInhibitor::hold(const QString& why) const {
    Hold hold;
    // Qt keeps the system bus connection once made.
    const QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::systemBus();
    // With no connected bus the hold has no state, so held() and pending() both return false.
    if (!bus.isConnected()) return hold;
    hold.state_ = std::make_shared<Hold::State>();
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kWhat) << QString::fromLatin1(kWho) << why
         << QString::fromLatin1(kMode);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [state = hold.state_](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // Set on errors too, so pending() turns false whatever logind answers.
                         state->answered = true;
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                         // No logind, or it said no: the update goes on regardless.
                         if (reply.isError() || state->released) return;
                         state->lock = reply.value();
                     });
    return hold;
}
