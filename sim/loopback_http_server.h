// A small real HTTP/1.1 server on 127.0.0.1, for tests and the demo firmware server. It
// answers GET requests from a table of exact paths (as they arrive, percent-encoding kept)
// or a handler, one request per connection ("Connection: close"). With a certificate and
// key it speaks HTTPS instead.
//
// Runs on the thread that creates it (the main thread's event loop).
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class LoopbackHttpServer {
  public:
    struct Request {
        QByteArray method;
        QByteArray target;  // the request target as sent: path and query, still encoded
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        // Sent after the status line. Content-Length (the body's size) and "Connection: close"
        // are added unless listed here: a route may announce a length other than its body's
        // (a large announced body, a body cut short) or set Transfer-Encoding and frame the
        // body itself (a chunked body of unannounced length).
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::chrono::milliseconds delay{0};  // before the answer is sent
        bool hold = false;  // never answer; the connection stays open until the server ends
        // Above 0: the body goes out in pieces of this many bytes, one each `pieceInterval`
        // after the head, as a slow server sends it; `beforePiece` runs before each (a test
        // steps its clock there).
        qsizetype pieceSize = 0;
        std::chrono::milliseconds pieceInterval{0};
        std::function<void()> beforePiece;
    };
    using Handler = std::function<Response(const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Port 0 picks a free port. False when the port cannot be bound.
    bool listen(quint16 port = 0);
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key, quint16 port = 0);

    // Answers requests for exactly `target`; later calls replace earlier ones.
    void setRoute(const QByteArray& target, Response response);
    // For targets without a route; the default answers 404.
    void setFallback(Handler handler);

    // "http://127.0.0.1:PORT/" or "https://localhost:PORT/" (TLS certificates name hosts).
    QUrl baseUrl() const;
    quint16 port() const;
    // Every request received so far, in order.
    QList<Request> requests() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
