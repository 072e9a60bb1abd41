// Happy Eyeballs (RFC 8305) for Qt's HTTP/2 path. Qt 6.4 reaches an HTTP/2 server over a single
// connection that tries the name's addresses one after another, 30 s each, so a name whose
// IPv6 address drops packets (a common broken home router) stalls every request; its HTTP/1
// path races the two families itself. Before the first request to a name with addresses of
// both families, this races one TCP connection to each (IPv6 first, IPv4 after
// kConnectionAttemptDelay): when IPv4 wins while IPv6 stays silent, requests to that name go
// without HTTP/2, so Qt races the families; when IPv6 wins or refuses at once, or the name has
// one family, HTTP/2 stays.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <stop_token>

class AddressFamilyRace {
  public:
    static constexpr std::chrono::milliseconds kConnectionAttemptDelay{250};
    // Neither family connected by then: the race decides nothing and Qt's own error stands.
    static constexpr std::chrono::milliseconds kRaceBound{2000};
    // A verdict holds this long; networks change (a router restarts, a laptop moves).
    static constexpr std::chrono::minutes kVerdictLifetime{10};

    AddressFamilyRace();

    // Whether requests to host:port may offer HTTP/2. Looks the name up (through Qt's cache,
    // which Qt's own connection then reuses) and races only for a name of both families.
    // Never fails: a failed look-up or race leaves HTTP/2 allowed for Qt to fail as it does.
    QCoro::Task<bool> http2Allowed(QString host, quint16 port, std::stop_token stop) const;

  private:
    struct Verdict {
        bool http2 = true;
        std::chrono::steady_clock::time_point until;
    };
    std::shared_ptr<QHash<QString, Verdict>> verdicts_;
};
