/*
 * Decides per host:port whether HTTP/2 may be offered. `http2Allowed` first consults a shared
 * verdict cache. On a miss it looks the name up through `lookUp`, takes the first IPv6 and first
 * IPv4 address with `firstOf`, races them with `race`, and caches the outcome. `OneResult` turns
 * Qt callbacks into single-result futures that the coroutines await. On a stop request, `lookUp`
 * and `race` each post an empty result to the main thread, so the awaiting coroutine still
 * resumes. Shared ownership keeps the race state and the cache alive while callbacks can still
 * fire.
 */
#include "firmware/address_family_race.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QPromise>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include "services/main_thread.h"

namespace {

// The first result wins; later ones are dropped.
template <typename T>
class OneResult {
  public:
    // Started at once so the future is running before any callback can complete it.
    OneResult() { promise_.start(); }
    QFuture<T> future() { return promise_.future(); }
    void give(T value) {
        // A late second caller, such as a stop after the look-up answered, neither adds a second
        // result nor finishes the promise again.
        if (given_) return;
        given_ = true;
        promise_.addResult(std::move(value));
        promise_.finish();
    }

  private:
    QPromise<T> promise_;
    bool given_ = false;
};

// Qt's host look-up, awaitable and abandoned on a stop request.
QCoro::Task<QHostInfo> lookUp(const QString& host, const std::stop_token& stop) {
    auto result = std::make_shared<OneResult<QHostInfo>>();
    QFuture<QHostInfo> future = result->future();
    const int id = QHostInfo::lookupHost(host, QCoreApplication::instance(),
                                         [result](const QHostInfo& info) { result->give(info); });
    // The stop may be requested on any thread, so the abort and the empty result are posted to the
    // main thread. An empty `QHostInfo` has no addresses, which makes `http2Allowed` return true.
    std::stop_callback onStop(stop, [result, id] {
        postToMainThread([result, id] {
            QHostInfo::abortHostLookup(id);
            result->give(QHostInfo());
        });
    });
    co_return co_await future;
}

// ipv4Past is IPv4 winning while IPv6 had been refused: IPv6 answers there, and Qt's
// one-by-one connect moves on from a refusal at once.
enum class Winner { none, ipv6, ipv4, ipv4PastRefusal };

// The sockets of one race; they are deleted with it, which closes them.
struct Race {
    QTcpSocket ipv6;
    QTcpSocket ipv4;
    QTimer delay;
    QTimer bound;
    OneResult<Winner> winner;
    bool ipv6Failed = false;
};

QCoro::Task<Winner> race(QHostAddress ipv6, QHostAddress ipv4, quint16 port,
                         const std::stop_token& stop) {
    // Shared because the posted stop lambda may outlive this frame. The other handlers use `raw`
    // safely since their senders are members of the same `Race`.
    auto state = std::make_shared<Race>();
    QFuture<Winner> future = state->winner.future();
    Race* raw = state.get();
    // Each socket connects straight to its address, so the race measures direct reach.
    for (QTcpSocket* socket : {&raw->ipv6, &raw->ipv4})
        socket->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&raw->ipv6, &QTcpSocket::connected, [raw] { raw->winner.give(Winner::ipv6); });
    QObject::connect(&raw->ipv4, &QTcpSocket::connected, [raw] {
        raw->winner.give(raw->ipv6Failed ? Winner::ipv4PastRefusal : Winner::ipv4);
    });
    // A refused IPv6 connection need not wait for the delay.
    QObject::connect(&raw->ipv6, &QTcpSocket::errorOccurred, [raw] {
        raw->ipv6Failed = true;
        // This handles any IPv6 error, not only a refusal. It moves the IPv4 attempt to now
        // instead of the delay, unless IPv4 has already started.
        if (raw->ipv4.state() == QAbstractSocket::UnconnectedState) raw->delay.start(0);
    });
    raw->delay.setSingleShot(true);
    QObject::connect(&raw->delay, &QTimer::timeout, [raw, ipv4, port] {
        // The state check keeps a second timeout from restarting an IPv4 attempt already under
        // way.
        if (raw->ipv4.state() == QAbstractSocket::UnconnectedState)
            raw->ipv4.connectToHost(ipv4, port);
    });
    raw->bound.setSingleShot(true);
    QObject::connect(&raw->bound, &QTimer::timeout, [raw] { raw->winner.give(Winner::none); });
    std::stop_callback onStop(
        stop, [state] { postToMainThread([state] { state->winner.give(Winner::none); }); });
    // Timing: IPv6 starts at 0 ms, IPv4 at 250 ms (sooner after an IPv6 error), and the race gives
    // up at 2000 ms.
    raw->ipv6.connectToHost(ipv6, port);
    raw->delay.start(AddressFamilyRace::kConnectionAttemptDelay);
    raw->bound.start(AddressFamilyRace::kRaceBound);
    const Winner winner = co_await future;
    // Returning drops this frame's hold on the state. Once the stop lambda's copy is gone too,
    // both sockets are deleted, closing the loser.
    co_return winner;
}

// Lookup order decides the address, and there is none when the family is absent.
std::optional<QHostAddress> firstOf(const QList<QHostAddress>& addresses,
                                    QAbstractSocket::NetworkLayerProtocol family) {
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == family) return address;
    }
    return std::nullopt;
}

}  // namespace

AddressFamilyRace::AddressFamilyRace() : verdicts_(std::make_shared<QHash<QString, Verdict>>()) {}

QCoro::Task<bool> AddressFamilyRace::http2Allowed(QString host, quint16 port,
                                                  std::stop_token stop) const {
    // The cache outlives this object while a race runs.
    const std::shared_ptr<QHash<QString, Verdict>> verdicts = verdicts_;
    if (!QHostAddress(host).isNull()) co_return true;  // an address literal: one family
    // Lowercased so "Example.com" and "example.com" share a verdict, e.g. key "example.com:443".
    const QString key = host.toLower() + u':' + QString::number(port);
    const auto now = std::chrono::steady_clock::now();
    // Expired entries are not removed, only ignored until an insert overwrites them.
    if (const auto found = verdicts->constFind(key);
        found != verdicts->cend() && found->until > now) {
        co_return found->http2;
    }

    const QHostInfo info = co_await lookUp(host, stop);
    const auto ipv6 = firstOf(info.addresses(), QAbstractSocket::IPv6Protocol);
    const auto ipv4 = firstOf(info.addresses(), QAbstractSocket::IPv4Protocol);
    // Nothing is cached here, so the next call looks up and races again.
    if (!ipv6 || !ipv4 || stop.stop_requested()) co_return true;

    const Winner winner = co_await race(*ipv6, *ipv4, port, stop);
    if (winner == Winner::none) co_return true;
    // Only a plain IPv4 win turns HTTP/2 off. An IPv6 win or an IPv4 win after an IPv6 error keeps
    // it.
    const bool http2 = winner != Winner::ipv4;
    verdicts->insert(key, Verdict{http2, std::chrono::steady_clock::now() + kVerdictLifetime});
    co_return http2;
}
