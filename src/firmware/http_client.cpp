#include "firmware/http_client.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <new>

#include "firmware/address_family_race.h"
#include "firmware/address_policy.h"
#include "firmware/environment_proxy.h"
#include "firmware/file_system_error.h"
#include "firmware/network_cause.h"
#include "firmware/network_error.h"
#include "services/main_thread.h"

namespace {

// Bytes taken from the reply at a time, so a body limit is never overshot in memory by more
// than what Qt itself buffers.
constexpr qint64 kReadChunk = 64 * 1024;
// What Qt's network thread may read ahead of us: enough to keep the connection busy, little
// next to an image, so a body is not held a second time in chunks on their way to us.
constexpr qint64 kReadAhead = 1 << 20;
// A body without a marked end (HTTP/1 without a length or chunks) ends when its connection
// does. Over TLS the server says so with close_notify, which Qt 6.4 neither reports nor acts on:
// it waits for the TCP close, and a server that waits for the client to close first holds the
// transfer until the stall timer. Such a body is taken as ended once this long passes without
// a byte after its first, and handed over as not known whole (HttpResponse::endKnown), for its
// reader to judge.
constexpr std::chrono::milliseconds kQuietEnd{1000};

bool isHttpScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<int> statusOf(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;
    return status.toInt();
}

// Asks the kernel to back a large buffer with huge pages where it offers them on request: one
// page fault per 2 MiB instead of per 4 KiB while an image arrives, which on virtual machines
// costs more than the transfer itself. Only advice; nothing changes when it is not taken.
void adviseHugePages(const char* data, qsizetype size) {
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end =
        (reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(size)) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Where a response body goes while it arrives. Returning false stops the transfer.
class BodySink {
  public:
    virtual ~BodySink() = default;
    virtual bool announce(qint64 length) = 0;
    virtual bool append(const QByteArray& bytes) = 0;
};

// The body held once: room for the whole announced length is made before the first byte,
// so the body is never regrown (and copied) while it arrives. Memory that cannot be had
// fails the transfer instead of letting std::bad_alloc out of a signal handler.
class MemorySink final : public BodySink {
  public:
    // Room made for a body of unknown size, or announced without a limit to hold it to.
    static constexpr qint64 kUnlimitedReservation = 64 << 20;
    // From this size on, a body is worth huge pages.
    static constexpr qint64 kHugeBody = 8 << 20;

    explicit MemorySink(qint64 limit) : limit_(limit) {}

    bool announce(qint64 length) override {
        if (limit_ >= 0 && length > limit_) return refuse();
        const qint64 room = limit_ >= 0 ? length : std::min(length, kUnlimitedReservation);
        try {
            body_.reserve(room);
        } catch (const std::bad_alloc&) {
            // The announcement may be wrong; the body then grows as it arrives.
            return true;
        }
        if (room >= kHugeBody) adviseHugePages(body_.constData(), body_.capacity());
        return true;
    }
    bool append(const QByteArray& bytes) override {
        if (limit_ >= 0 && body_.size() + bytes.size() > limit_) return refuse();
        try {
            body_ += bytes;
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            body_ = QByteArray();
            return false;
        }
        return true;
    }
    bool overLimit() const { return overLimit_; }
    bool outOfMemory() const { return outOfMemory_; }
    QByteArray takeBody() { return std::move(body_); }

  private:
    bool refuse() {
        overLimit_ = true;
        body_ = QByteArray();
        return false;
    }

    qint64 limit_;
    QByteArray body_;
    bool overLimit_ = false;
    bool outOfMemory_ = false;
};

class FileSink final : public BodySink {
  public:
    FileSink(QFile& file, qint64 limit) : file_(file), limit_(limit) {}

    bool announce(qint64 length) override {
        if (limit_ < 0 || length <= limit_) return true;
        overLimit_ = true;
        return false;
    }
    bool append(const QByteArray& bytes) override {
        if (limit_ >= 0 && written_ + bytes.size() > limit_) {
            overLimit_ = true;
            return false;
        }
        if (file_.write(bytes) != bytes.size()) {
            failure_ = file_.errorString();
            return false;
        }
        written_ += bytes.size();
        return true;
    }
    // The write error that stopped the transfer, if any.
    const std::optional<QString>& failure() const { return failure_; }
    bool overLimit() const { return overLimit_; }

  private:
    QFile& file_;
    qint64 limit_;
    qint64 written_ = 0;
    bool overLimit_ = false;
    std::optional<QString> failure_;
};

// The rate rule: each window of at least HttpClient::kRateWindow, from the request on, must
// bring HttpClient::kMinimumRate on average. Judged when bytes arrive; a server that sends
// nothing at all is the stall timer's.
class TransferPace {
  public:
    TransferPace(HttpClient::Clock clock) : clock_(std::move(clock)), windowStart_(clock_()) {}

    // False once a window closed below the rate.
    bool received(qint64 bytes) {
        windowBytes_ += bytes;
        const auto now = clock_();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - windowStart_);
        if (elapsed < HttpClient::kRateWindow) return true;
        if (windowBytes_ * 1000 < HttpClient::kMinimumRate * elapsed.count()) return false;
        windowStart_ = now;
        windowBytes_ = 0;
        return true;
    }

  private:
    HttpClient::Clock clock_;
    std::chrono::steady_clock::time_point windowStart_;
    qint64 windowBytes_ = 0;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Aborts a reply on the main thread's next turn, if it still exists. Never inline: an abort
// emits `finished` at once, which would resume the waiting coroutines inside whatever asked
// for it (a stop request, a signal handler in the middle of Qt's own processing).
void abortLater(const std::shared_ptr<QPointer<QNetworkReply>>& reply) {
    postToMainThread([reply] {
        QNetworkReply* target = *reply;
        // A reply that has its error already is about to finish by itself; Qt would complain
        // about a second one.
        if (target && target->error() == QNetworkReply::NoError) target->abort();
    });
}

// The stop callback may run on any thread.
struct AbortOnStop {
    std::shared_ptr<QPointer<QNetworkReply>> reply;
    void operator()() const { abortLater(reply); }
};

// Tells the reply's signal handlers whether the transfer's frame, which they refer to, still
// exists. The handlers stay connected until the reply is deleted: disconnected handlers are
// freed lazily by Qt, possibly on its network thread.
class FrameAlive {
  public:
    FrameAlive() = default;
    FrameAlive(const FrameAlive&) = delete;
    FrameAlive& operator=(const FrameAlive&) = delete;
    ~FrameAlive() { *flag_ = false; }
    std::shared_ptr<const bool> flag() const { return flag_; }

  private:
    std::shared_ptr<bool> flag_ = std::make_shared<bool>(true);
};

struct Outcome {
    std::optional<int> statusCode;
    bool endKnown = true;
    // The body had no marked end, and nothing came for kQuietEnd: the client ended it.
    bool endedQuietly = false;
    std::optional<std::chrono::seconds> retryAfter;
    bool refusedBySink = false;
    // Why the client itself ended the transfer: a refused redirect, a body too slow.
    std::optional<NetworkError> failure;
};

// The client's own texts are in English; the window's translator, when one is installed,
// gives them in the user's language. Qt's own texts stay as Qt gives them.
QString text(const char* english) {
    return QCoreApplication::translate("HttpClient", english);
}

NetworkError tooSlow() {
    return NetworkError(
        QNetworkReply::TimeoutError,
        text(QT_TRANSLATE_NOOP("HttpClient", "The server sent less than 1 KB/s for 60 seconds")));
}

// Whether a finished reply with an error code still is an HTTP answer: Qt reports 4xx and 5xx
// statuses as errors too, while a failure after the status line (a dropped connection in the
// middle of the body, a time-out, a malformed body) must not pass for a complete response.
bool isHttpAnswer(QNetworkReply::NetworkError error, const std::optional<int>& status) {
    if (!status) return false;
    if (error == QNetworkReply::NoError) return true;
    return *status >= 400 && error >= QNetworkReply::ContentAccessDenied &&
           error != QNetworkReply::ProtocolFailure;
}

// The failure of a reply that is no HTTP answer, in words the user can act on where Qt's
// own say nothing.
NetworkError failureOf(const QNetworkReply& reply, const std::optional<int>& status) {
    const QNetworkReply::NetworkError error = reply.error();
    // We abort only for a stop, a full sink or a failure of our own; any other abort is Qt's
    // transfer timer.
    if (error == QNetworkReply::OperationCanceledError) {
        return NetworkError(
            QNetworkReply::TimeoutError,
            text(QT_TRANSLATE_NOOP("HttpClient", "The network operation timed out")));
    }
    if (status && *status >= 300 && *status < 400 && !reply.hasRawHeader("Location")) {
        //: %1 is the HTTP status code, e.g. 302
        return NetworkError(error, text(QT_TRANSLATE_NOOP("HttpClient",
                                                          "The server redirected (HTTP %1) "
                                                          "without saying where to"))
                                       .arg(*status));
    }
    const QString reason = reply.errorString();
    // Qt leaves the reason after "Decompression failed:" empty when zlib gives none, as for a
    // body that is no gzip at all.
    if (reason.trimmed().endsWith(u':')) {
        return NetworkError(error, text(QT_TRANSLATE_NOOP("HttpClient",
                                                          "Decompression failed: the server "
                                                          "sent a damaged compressed body")));
    }
    NetworkError failure(error, reason);
    if (error == QNetworkReply::ProxyAuthenticationRequiredError) {
        failure.setDetail(NetworkCause::proxyPasswordNeeded());
    } else if (status && *status >= 200 && *status < 300 &&
               error == QNetworkReply::RemoteHostClosedError) {
        // The answer had begun: the connection ended inside its body.
        failure.setDetail(NetworkCause::transferCut());
    }
    return failure;
}

// Whether the answer marks its body's end, so a body that stops early fails in Qt instead of
// passing for a whole one.
bool announcesEnd(const QNetworkReply& reply) {
    if (reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool()) return true;
    if (reply.hasRawHeader("Content-Length")) return true;
    return reply.rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

std::optional<std::chrono::seconds> retryAfterOf(const QNetworkReply& reply) {
    const QByteArray value = reply.rawHeader("Retry-After").trimmed();
    if (value.isEmpty()) return std::nullopt;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number) {
        if (seconds < 0) return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!when.isValid()) return std::nullopt;
    return std::chrono::seconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when)));
}

// Refuses a request the environment's proxy setting cannot carry, rather than going around
// the proxy the user set.
std::optional<NetworkError> proxyRefusal(const QUrl& url) {
    const auto proxy = proxyForUrl(url, ProxyEnvironment::fromProcess());
    if (const auto* problem = std::get_if<QString>(&proxy)) {
        return NetworkError(QNetworkReply::UnknownProxyError, *problem);
    }
    return std::nullopt;
}

QCoro::Task<Outcome> perform(std::shared_ptr<QNetworkAccessManager> manager,
                             QNetworkRequest request, HttpClient::Clock clock, std::stop_token stop,
                             BodySink& sink, std::function<void(qint64, qint64)> progress) {
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager->get(request));
    QNetworkReply* raw = reply.get();
    raw->setReadBufferSize(kReadAhead);
    const auto guarded = std::make_shared<QPointer<QNetworkReply>>(raw);
    Outcome outcome;
    TransferPace pace(std::move(clock));
    const FrameAlive frame;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(kQuietEnd);
    QObject::connect(&quiet, &QTimer::timeout, raw, [guarded, alive = frame.flag(), &outcome] {
        if (!*alive || outcome.failure || outcome.refusedBySink) return;
        outcome.endedQuietly = true;
        abortLater(guarded);
    });

    // Every hop passes the address rule against the address it came from (the reply's own
    // url() already names the target when Qt asks).
    QObject::connect(raw, &QNetworkReply::redirected, raw,
                     [raw, guarded, alive = frame.flag(), &outcome,
                      from = request.url()](const QUrl& target) mutable {
                         if (!*alive || outcome.failure) return;
                         const std::optional<QString> refusal = addressRefusal(target, from);
                         if (refusal) {
                             outcome.failure =
                                 NetworkError(QNetworkReply::InsecureRedirectError, *refusal);
                         } else {
                             outcome.failure = proxyRefusal(target);
                         }
                         if (!outcome.failure) {
                             from = target;
                             Q_EMIT raw->redirectAllowed();
                             return;
                         }
                         abortLater(guarded);
                     });
    QObject::connect(
        raw, &QNetworkReply::metaDataChanged, raw,
        [raw, guarded, alive = frame.flag(), &sink, &outcome] {
            if (!*alive || outcome.refusedBySink) return;
            outcome.statusCode = statusOf(*raw);
            // A redirect's headers describe the redirect, not the body to come.
            if (!outcome.statusCode || (*outcome.statusCode >= 300 && *outcome.statusCode < 400)) {
                return;
            }
            outcome.endKnown = announcesEnd(*raw);
            bool known = false;
            const qint64 length =
                raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && !sink.announce(length)) {
                outcome.refusedBySink = true;
                abortLater(guarded);
            }
        });
    // Bytes after a refusal are read and dropped until the abort lands.
    QObject::connect(raw, &QIODevice::readyRead, raw,
                     [raw, guarded, alive = frame.flag(), &sink, &outcome, &pace, &quiet] {
                         if (!*alive) return;
                         // From the first byte on: a server may think before it sends.
                         if (!outcome.endKnown) quiet.start();
                         while (raw->bytesAvailable() > 0) {
                             const QByteArray chunk = raw->read(kReadChunk);
                             if (chunk.isEmpty()) return;
                             if (outcome.refusedBySink || outcome.failure) continue;
                             if (!pace.received(chunk.size())) {
                                 outcome.failure = tooSlow();
                                 abortLater(guarded);
                             } else if (!sink.append(chunk)) {
                                 outcome.refusedBySink = true;
                                 abortLater(guarded);
                             }
                         }
                     });

    if (progress) {
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, alive = frame.flag(), progress](qint64 received, qint64 total) {
                             if (!*alive) return;
                             // A redirect's body is not the one asked for.
                             const std::optional<int> status = statusOf(*raw);
                             if (status && *status >= 300 && *status < 400) return;
                             progress(received, total);
                         });
    }
    std::stop_callback<AbortOnStop> onStop(stop, AbortOnStop{guarded});

    co_await raw;

    if (stop.stop_requested()) throw NetworkError::cancelled();
    if (outcome.failure) throw *outcome.failure;
    if (const std::optional<int> status = statusOf(*raw)) outcome.statusCode = status;
    if (outcome.refusedBySink) co_return outcome;
    if (outcome.endedQuietly) {
        outcome.endKnown = false;
        co_return outcome;
    }

    if (!isHttpAnswer(raw->error(), outcome.statusCode)) {
        throw failureOf(*raw, outcome.statusCode);
    }
    outcome.endKnown = announcesEnd(*raw);
    outcome.retryAfter = retryAfterOf(*raw);
    while (!outcome.refusedBySink && raw->bytesAvailable() > 0) {
        const QByteArray chunk = raw->read(kReadChunk);
        if (chunk.isEmpty()) break;
        if (!sink.append(chunk)) outcome.refusedBySink = true;
    }
    co_return outcome;
}

void refuseAddress(const QUrl& url, const QUrl& origin) {
    if (const std::optional<QString> refusal = addressRefusal(url, origin)) {
        throw NetworkError(QNetworkReply::InsecureRedirectError, *refusal);
    }
    if (std::optional<NetworkError> refusal = proxyRefusal(url)) throw std::move(*refusal);
}

// Whether the request may offer HTTP/2: always through a proxy (the proxy is what is connected
// to), and on a direct connection unless the name's IPv6 side did not answer in time.
QCoro::Task<bool> http2Allowed(AddressFamilyRace families, QUrl url, std::stop_token stop) {
    const auto proxy = proxyForUrl(url, ProxyEnvironment::fromProcess());
    const auto* chosen = std::get_if<QNetworkProxy>(&proxy);
    if (!chosen || chosen->type() != QNetworkProxy::NoProxy) co_return true;
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    co_return co_await families.http2Allowed(
        url.host(), static_cast<quint16>(url.port(https ? 443 : 80)), std::move(stop));
}

// The certificates OpenSSL would read for SSL_CERT_FILE (one file) and SSL_CERT_DIR (folders,
// separated by colons). Files that hold no PEM certificate are skipped, as OpenSSL does.
QList<QSslCertificate> environmentCaCertificates() {
    QList<QSslCertificate> certificates;
    if (const QString file = qEnvironmentVariable("SSL_CERT_FILE"); !file.isEmpty()) {
        certificates += QSslCertificate::fromPath(file, QSsl::Pem);
    }
    const QString folders = qEnvironmentVariable("SSL_CERT_DIR");
    for (const QString& folder : folders.split(u':', Qt::SkipEmptyParts)) {
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Readable)) {
            certificates += QSslCertificate::fromPath(entry.filePath(), QSsl::Pem);
        }
    }
    return certificates;
}

// Creates `directory` owner-only when it does not exist yet.
void ensurePrivateDirectory(const QString& directory) {
    const QString absolute = QDir(directory).absolutePath();
    if (QFileInfo(absolute).isDir()) return;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QDir().mkpath(parent)) {
        throw FileSystemError(FileSystemError::Operation::createFolder, parent,
                              qt_error_string(errno));
    }
    if (::mkdir(QFile::encodeName(absolute).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        throw FileSystemError(FileSystemError::Operation::createFolder, absolute,
                              qt_error_string(errno));
    }
}

}  // namespace

struct HttpClient::State {
    // Made with the first request, on the thread that makes it: a window that never goes
    // online before its first frame does not pay for the network stack before it.
    std::shared_ptr<QNetworkAccessManager> manager;
    // Set once extra CAs are trusted; otherwise Qt's default configuration applies.
    std::optional<QSslConfiguration> tls;
    std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    AddressFamilyRace families;

    QNetworkRequest request(const QUrl& url, bool ephemeral) const {
        QNetworkRequest request(url);
        request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
        // Each redirect is judged by the address rule before it is followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        if (tls) request.setSslConfiguration(*tls);
        if (ephemeral) {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                 QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                 QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                 QNetworkRequest::Manual);
        }
        return request;
    }

    std::shared_ptr<QNetworkAccessManager> sharedManager() {
        if (!manager) {
            manager = std::make_shared<QNetworkAccessManager>();
            manager->setProxyFactory(new EnvironmentProxyFactory);
        }
        return manager;
    }
};

HttpClient::HttpClient() : state_(std::make_unique<State>()) {
    if (const QList<QSslCertificate> extra = environmentCaCertificates(); !extra.isEmpty()) {
        addCaCertificates(extra);
    }
}

HttpClient::~HttpClient() = default;

void HttpClient::addCaCertificates(const QList<QSslCertificate>& certificates) {
    if (!state_->tls) {
        // Adding CAs to a configuration turns off Qt's loading of the system's roots on demand,
        // so the system's roots are listed explicitly.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(configuration.caCertificates() +
                                        QSslConfiguration::systemCaCertificates());
        state_->tls = configuration;
    }
    state_->tls->setCaCertificates(state_->tls->caCertificates() + certificates);
}

void HttpClient::setTransferTimeout(std::chrono::milliseconds timeout) {
    state_->transferTimeout = timeout;
}

void HttpClient::setClock(Clock clock) {
    state_->clock = std::move(clock);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpRequestOptions options,
                                          std::stop_token stop) {
    if (!isHttpScheme(url)) co_return HttpResponse{};
    if (stop.stop_requested()) throw NetworkError::cancelled();
    refuseAddress(url, options.origin);
    // The manager stays for the whole transfer, even when this client goes first.
    const std::shared_ptr<QNetworkAccessManager> manager = state_->sharedManager();
    QNetworkRequest request = state_->request(url, options.ephemeral);
    const HttpClient::Clock clock = state_->clock;
    MemorySink sink(options.bodyLimit);
    if (!co_await http2Allowed(state_->families, url, stop)) {
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    if (stop.stop_requested()) throw NetworkError::cancelled();

    const Outcome outcome = co_await perform(manager, request, clock, stop, sink, options.progress);
    if (sink.outOfMemory()) {
        throw NetworkError(
            QNetworkReply::UnknownContentError,
            text(QT_TRANSLATE_NOOP("HttpClient", "Not enough memory to hold the download")));
    }

    HttpResponse response;
    response.statusCode = outcome.statusCode;
    response.endKnown = outcome.endKnown;
    response.retryAfter = outcome.retryAfter;
    response.bodyOverLimit = sink.overLimit();
    response.body = sink.takeBody();
    co_return response;
}

QCoro::Task<HttpFileResponse> HttpClient::download(QUrl url, QString directory,
                                                   HttpRequestOptions options,
                                                   std::stop_token stop) {
    if (!isHttpScheme(url)) co_return HttpFileResponse{};
    if (stop.stop_requested()) throw NetworkError::cancelled();
    refuseAddress(url, options.origin);
    const std::shared_ptr<QNetworkAccessManager> manager = state_->sharedManager();
    QNetworkRequest request = state_->request(url, false);
    const HttpClient::Clock clock = state_->clock;
    if (!co_await http2Allowed(state_->families, url, stop)) {
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    if (stop.stop_requested()) throw NetworkError::cancelled();

    ensurePrivateDirectory(directory);
    // Created exclusively and owner-only; removed with the object unless kept below.
    QTemporaryFile file(QDir(directory).filePath(QStringLiteral(".halvik-download-XXXXXX")));
    if (!file.open()) {
        throw FileSystemError(FileSystemError::Operation::createFile, directory,
                              file.errorString());
    }
    FileSink sink(file, options.bodyLimit);

    const Outcome outcome =
        co_await perform(manager, request, clock, stop, sink, std::move(options.progress));

    if (sink.failure()) {
        throw FileSystemError(FileSystemError::Operation::writeFile, file.fileName(),
                              *sink.failure());
    }
    HttpFileResponse response;
    response.statusCode = outcome.statusCode;
    response.endKnown = outcome.endKnown;
    response.retryAfter = outcome.retryAfter;
    // The part received is dropped with the temporary file.
    if (sink.overLimit()) {
        response.bodyOverLimit = true;
        co_return response;
    }
    if (!file.flush()) {
        throw FileSystemError(FileSystemError::Operation::writeFile, file.fileName(),
                              file.errorString());
    }
    response.filePath = file.fileName();
    file.setAutoRemove(false);
    file.close();
    co_return response;
}
