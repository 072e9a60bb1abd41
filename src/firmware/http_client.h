// HTTP(S) GETs for the firmware and self-update services, on the main thread's event loop
// through Qt Network. Every call suspends its coroutine while the network works; a stop
// request aborts the transfer and the call fails with NetworkError::cancelled().
//
// TLS certificates are always verified; redirects follow Qt's default policy, which never
// goes from https to http. Only http and https URLs are requested: any other scheme gives a
// response without an HTTP status, as a non-HTTP answer would, and touches nothing.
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
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

struct HttpResponse {
    std::optional<int> statusCode;  // absent when the answer was not HTTP
    QByteArray body;                // empty when over the limit
    bool bodyOverLimit = false;     // the body grew past the request's limit; transfer stopped
};

struct HttpFileResponse {
    std::optional<int> statusCode;  // absent when the answer was not HTTP
    // A new file in the requested directory holding the body. The caller owns it: moves it
    // into place or removes it.
    QString filePath;
};

struct HttpRequestOptions {
    // Neither served from nor stored in a cache, and no cookies sent or kept.
    bool ephemeral = false;
    // Largest body accepted in memory, in bytes; -1 for no limit.
    qint64 bodyLimit = -1;
};

class HttpClient {
  public:
    // Time a transfer may stall (no bytes in either direction) before it fails with a
    // time-out, as network stacks do by default.
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{60'000};

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Trusts these certificates as CAs besides the system's (a test server's own CA).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    void setTransferTimeout(std::chrono::milliseconds timeout);

    // The body in memory. Fails with NetworkError on a transport failure or a stop request.
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options, std::stop_token stop);
    // The body streamed into a new file in `directory` (created with owner-only access). On
    // any failure the partial file is removed.
    QCoro::Task<HttpFileResponse> download(QUrl url, QString directory, std::stop_token stop);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
