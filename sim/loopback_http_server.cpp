/*
 * A local HTTP/1.1 server, plain or TLS, that reads one request per connection and answers from a
 * target-to-Response map or the fallback handler. State owns the listener and one Connection per
 * accepted socket. readyRead gathers the head up to the blank line, parses it and records the
 * request, then answers at once, after a delay, in timed pieces, or never when held. Disconnects
 * and errors drop the record; stop deletes what remains.
 */
#include "sim/loopback_http_server.h"

#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <vector>

namespace {

// A request head larger than this is not a test client's; the connection is dropped.
constexpr qsizetype kMaxRequestHead = 64 * 1024;

// Codes not listed get the word "Status", so 418 sends "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

// Names are trimmed and compared without case, so a route's "content-length" suppresses the
// default one.
bool hasHeader(const QList<std::pair<QByteArray, QByteArray>>& headers, const char* name) {
    for (const auto& header : headers) {
        if (header.first.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Only printable ASCII other than space passes; space, control bytes, DEL and bytes above 127
// fail.
bool isToken(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text) {
        if (c <= ' ' || c >= 127) return false;
    }
    return true;
}

// Parses the request head (without the blank line). Empty method on malformed input.
LoopbackHttpServer::Request parseHead(const QByteArray& head) {
    LoopbackHttpServer::Request request;
    // A trailing '\r' is chopped per line, so bare '\n' line ends are accepted as well.
    const QList<QByteArray> lines = head.split('\n');
    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r')) requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !isToken(parts[1]) ||
        !parts[2].startsWith("HTTP/")) {
        return {};
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one starting with a colon, makes the whole head malformed, as
        // does an empty line inside it.
        if (colon <= 0) return {};
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Set last, so every early return leaves the method empty, which read treats as malformed.
    request.method = parts[0];
    request.target = parts[1];
    return request;
}

}  // namespace

struct LoopbackHttpServer::State {
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray head;
        bool requestSeen = false;
    };

    std::unique_ptr<QTcpServer> server;
    bool tls = false;
    QMap<QByteArray, Response> routes;
    Handler fallback = [](const Request&) {
        Response response;
        response.status = 404;
        response.body = "Not found\n";
        return response;
    };
    QList<Request> requests;
    std::vector<std::unique_ptr<Connection>> connections;

    // Calling stop first drops any earlier listener and its connections; if listening fails,
    // server stays null and port() reports 0.
    bool start(std::unique_ptr<QTcpServer> candidate, bool secure, quint16 port) {
        stop();
        if (!candidate->listen(QHostAddress::LocalHost, port)) return false;
        server = std::move(candidate);
        tls = secure;
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(),
                         [this] { acceptPending(); });
        return true;
    }

    // Signals are cut before each socket closes so that a disconnected signal cannot run forget
    // and erase from `connections` while this loop walks it.
    void stop() {
        for (auto& connection : connections) {
            if (QTcpSocket* socket = connection->socket) {
                QObject::disconnect(socket, nullptr, nullptr, nullptr);
                socket->disconnectFromHost();
                delete socket;
            }
        }
        connections.clear();
        if (server) {
            QObject::disconnect(server.get(), nullptr, nullptr, nullptr);
            server->close();
            server.reset();
        }
    }

    void acceptPending() {
        while (server && server->hasPendingConnections()) {
            QTcpSocket* socket = server->nextPendingConnection();
            if (!socket) break;
            // The server only parents its pending sockets; from here on they are ours.
            socket->setParent(nullptr);
            auto connection = std::make_unique<Connection>();
            connection->socket = socket;
            // Each Connection lives on the heap behind a unique_ptr, so `raw` stays valid while
            // the vector grows; the lambdas use the socket as context and end with it.
            Connection* raw = connection.get();
            connections.push_back(std::move(connection));
            QObject::connect(socket, &QIODevice::readyRead, socket, [this, raw] { read(*raw); });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket,
                             [this, raw] { forget(*raw); });
            // Mostly a peer that went away before or while we answered.
            QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                             [this, raw] { forget(*raw); });
            // Bytes that arrived before readyRead was connected raise no new signal, so they are
            // read here.
            if (socket->bytesAvailable() > 0) read(*raw);
        }
    }

    // Drops the connection's record; the socket goes once control is back in the event loop.
    void forget(Connection& connection) {
        // A record already gone is not found, so a second call (an error followed by disconnected)
        // does nothing; deleteLater is used because forget runs inside the socket's own signal.
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if (it->get() != &connection) continue;
            if (QTcpSocket* socket = connection.socket) {
                QObject::disconnect(socket, nullptr, nullptr, nullptr);
                socket->deleteLater();
            }
            connections.erase(it);
            return;
        }
    }

    void read(Connection& connection) {
        QTcpSocket* socket = connection.socket;
        if (!socket) return;
        if (connection.requestSeen) {
            // A request body or pipelined bytes: one request per connection, the rest is
            // ignored.
            socket->readAll();
            return;
        }
        // Reads only up to the limit plus four bytes for the blank line: with 10 bytes held it
        // takes at most 65530 more; a head over the limit without the terminator is dropped.
        connection.head += socket->read(kMaxRequestHead + 4 - connection.head.size());
        const qsizetype end = connection.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection.head.size() > kMaxRequestHead) drop(connection);
            return;
        }
        // The head is parsed without its blank line; any body bytes after it are discarded by the
        // readAll below.
        Request request = parseHead(connection.head.left(end));
        if (request.method.isEmpty()) {
            drop(connection);
            return;
        }
        connection.requestSeen = true;
        connection.head.clear();
        socket->readAll();
        requests.append(request);

        // Routes match the whole target exactly, query included; anything else goes to the
        // fallback.
        const auto route = routes.constFind(request.target);
        Response response = route != routes.constEnd() ? *route : fallback(request);
        // A held request stays recorded but unanswered, and its socket stays open until the peer
        // leaves or stop runs.
        if (response.hold) return;
        const bool headOnly = request.method == "HEAD";
        // A zero or negative delay answers now; otherwise the response is copied into a timer tied
        // to the socket, and the QPointer skips a socket already deleted.
        if (response.delay <= std::chrono::milliseconds::zero()) {
            answer(socket, response, headOnly);
            return;
        }
        QPointer<QTcpSocket> guarded = socket;
        QTimer::singleShot(response.delay, socket, [guarded, response, headOnly] {
            if (guarded) answer(guarded, response, headOnly);
        });
    }

    // The QPointer is taken before forget erases the Connection that holds it; abort then closes
    // at once, though deletion is already scheduled.
    void drop(Connection& connection) {
        QPointer<QTcpSocket> socket = connection.socket;
        forget(connection);
        if (socket) socket->abort();
    }

    // A 404 with "Not found\n" gives the status line, "Content-Length: 10", "Connection: close",
    // then the route's own headers in order; for HEAD the length stays but the body is left out.
    static void answer(QTcpSocket* socket, const Response& response, bool headOnly) {
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                           reasonPhrase(response.status) + "\r\n";
        // A route may announce its own length (a body larger than what it sends) or frame the
        // body itself (chunked).
        if (!hasHeader(response.headers, "Content-Length") &&
            !hasHeader(response.headers, "Transfer-Encoding")) {
            bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        if (!hasHeader(response.headers, "Connection")) bytes += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers) {
            bytes += name + ": " + value + "\r\n";
        }
        bytes += "\r\n";
        if (!headOnly && response.pieceSize > 0) {
            socket->write(bytes);
            sendPieces(socket, response, 0);
            return;
        }
        if (!headOnly) bytes += response.body;
        socket->write(bytes);
        // Closes once everything written has left.
        socket->disconnectFromHost();
    }

    // A body of 10 bytes with pieces of 4 sends 4, 4 and 2 bytes, each after pieceInterval; offset
    // 12 then closes at once. An empty body closes with no piece, and a closed socket ends the
    // chain.
    static void sendPieces(QTcpSocket* socket, const Response& response, qsizetype offset) {
        if (offset >= response.body.size()) {
            socket->disconnectFromHost();
            return;
        }
        QPointer<QTcpSocket> guarded = socket;
        QTimer::singleShot(response.pieceInterval, socket, [guarded, response, offset] {
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) return;
            if (response.beforePiece) response.beforePiece();
            guarded->write(response.body.mid(offset, response.pieceSize));
            sendPieces(guarded, response, offset + response.pieceSize);
        });
    }
};

LoopbackHttpServer::LoopbackHttpServer() : state_(std::make_unique<State>()) {}

// Stops first, so sockets are closed and their signals cut before the state is freed.
LoopbackHttpServer::~LoopbackHttpServer() {
    state_->stop();
}

bool LoopbackHttpServer::listen(quint16 port) {
    return state_->start(std::make_unique<QTcpServer>(), false, port);
}

bool LoopbackHttpServer::listenTls(const QSslCertificate& certificate, const QSslKey& key,
                                   quint16 port) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Client certificates are not requested or checked; only the given certificate and key serve
    // the handshake.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    return state_->start(std::move(server), true, port);
}

void LoopbackHttpServer::setRoute(const QByteArray& target, Response response) {
    state_->routes.insert(target, std::move(response));
}

void LoopbackHttpServer::setFallback(Handler handler) {
    state_->fallback = std::move(handler);
}

QUrl LoopbackHttpServer::baseUrl() const {
    const QString host = state_->tls ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
    const QString scheme = state_->tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://%2:%3/").arg(scheme, host).arg(port()));
}

// Listening on port 0 lets the system choose, and the chosen port is reported here.
quint16 LoopbackHttpServer::port() const {
    return state_->server ? state_->server->serverPort() : 0;
}

// Every parsed request in arrival order, including fallback and held ones, as a copy.
QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    return state_->requests;
}
