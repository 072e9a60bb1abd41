// HTTP(S) GETs for the firmware and self-update services, on the main thread's event loop
// through Qt Network. Every call suspends its coroutine while the network works; a stop
// request aborts the transfer and the call fails with NetworkError::cancelled().
//
// TLS certificates are always verified, against the system's CAs and those in the files named
// by SSL_CERT_FILE and SSL_CERT_DIR (as OpenSSL reads them). Proxies come from the environment
// as curl reads it (environment_proxy.h). Every address, the first and each redirect's, must
// pass the address rule (address_policy.h: https anywhere, plain http only on loopback, never
// from https down to http); a refused one fails with NetworkError InsecureRedirectError and
// sends nothing there. Only http and https URLs are requested: any other scheme gives a
// response without an HTTP status, as a non-HTTP answer would, and touches nothing.
//
// A transfer fails with a time-out when it stalls (kDefaultTransferTimeout) and when its body
// arrives slower than kMinimumRate over a whole kRateWindow, so a server dripping bytes cannot
// hold it open either.
//
// Create and use on the main thread, after the QCoreApplication.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

// Both responses say too:
// - endKnown: the server marked where the body ends (a length that matched, chunks, an HTTP/2
//   stream's end). Without a mark the body ended where the connection did, and a connection
//   cut in the middle looks the same: Qt reports neither TLS's close_notify nor its absence.
// - retryAfter: the answer's Retry-After, as a wait from now.

struct HttpResponse {
    std::optional<int> statusCode;  // absent when the answer was not HTTP
    QByteArray body;                // empty when over the limit
    bool bodyOverLimit = false;     // the body grew past the request's limit; transfer stopped
    bool endKnown = true;
    std::optional<std::chrono::seconds> retryAfter = std::nullopt;
};

struct HttpFileResponse {
    std::optional<int> statusCode;  // absent when the answer was not HTTP
    // A new file in the requested directory holding the body. The caller owns it: moves it
    // into place or removes it.
    QString filePath;
    bool bodyOverLimit = false;  // the body grew past the request's limit; no file is left
    bool endKnown = true;
    std::optional<std::chrono::seconds> retryAfter = std::nullopt;
};

struct HttpRequestOptions {
    // Neither served from nor stored in a cache, and no cookies sent or kept.
    bool ephemeral = false;
    // Largest body accepted, in bytes; -1 for no limit. A larger announced length stops the
    // transfer before the body comes.
    qint64 bodyLimit = -1;
    // Where the address was found (the manifest that names a file), for the address rule.
    QUrl origin;
    // Bytes of the body received so far and the length the server announced (-1 when it did
    // not), as they arrive.
    std::function<void(qint64 received, qint64 total)> progress;
};

class HttpClient {
  public:
    // Time a transfer may stall (no bytes in either direction) before it fails with a
    // time-out, as network stacks do by default.
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{60'000};
    // Slower than this over a whole window ends the transfer with a time-out.
    static constexpr qint64 kMinimumRate = 1024;  // bytes a second
    static constexpr std::chrono::seconds kRateWindow{60};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Trusts these certificates as CAs besides the system's (a test server's own CA).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    void setTransferTimeout(std::chrono::milliseconds timeout);
    // The time the rate rule measures by; std::chrono::steady_clock unless set (tests step it).
    void setClock(Clock clock);

    // The body in memory. Fails with NetworkError on a transport failure or a stop request.
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options, std::stop_token stop);
    // The body streamed into a new file in `directory` (created with owner-only access). On
    // any failure, and over the body limit, the partial file is removed. `options.ephemeral`
    // is not used.
    QCoro::Task<HttpFileResponse> download(QUrl url, QString directory, HttpRequestOptions options,
                                           std::stop_token stop);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
