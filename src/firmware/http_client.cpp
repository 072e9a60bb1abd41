#include "http_client.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <new>

#include "address_policy.h"
#include "file_system_error.h"
#include "main_thread.h"
#include "network_error.h"

namespace {

// Bytes taken from the reply at a time, so a body limit is never overshot in memory by more
// than what Qt itself buffers.
constexpr qint64 kReadChunk = 64 * 1024;
// What Qt's network thread may read ahead of us: enough to keep the connection busy, little
// next to an image, so a body is not held a second time in chunks on their way to us.
constexpr qint64 kReadAhead = 1 << 20;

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
    return NetworkError(error, reason);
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

    // Every hop passes the address rule against the address it came from (the reply's own
    // url() already names the target when Qt asks).
    QObject::connect(raw, &QNetworkReply::redirected, raw,
                     [raw, guarded, alive = frame.flag(), &outcome,
                      from = request.url()](const QUrl& target) mutable {
                         if (!*alive || outcome.failure) return;
                         const std::optional<QString> refusal = addressRefusal(target, from);
                         if (!refusal) {
                             from = target;
                             Q_EMIT raw->redirectAllowed();
                             return;
                         }
                         outcome.failure =
                             NetworkError(QNetworkReply::InsecureRedirectError, *refusal);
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
                     [raw, guarded, alive = frame.flag(), &sink, &outcome, &pace] {
                         if (!*alive) return;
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

    if (!isHttpAnswer(raw->error(), outcome.statusCode)) {
        throw failureOf(*raw, outcome.statusCode);
    }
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
        if (!manager) manager = std::make_shared<QNetworkAccessManager>();
        return manager;
    }
};

HttpClient::HttpClient() : state_(std::make_unique<State>()) {}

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
    if (!isHttpScheme(url)) co_return HttpResponse{std::nullopt, {}};
    if (stop.stop_requested()) throw NetworkError::cancelled();
    refuseAddress(url, options.origin);
    // The manager stays for the whole transfer, even when this client goes first.
    const std::shared_ptr<QNetworkAccessManager> manager = state_->sharedManager();
    const QNetworkRequest request = state_->request(url, options.ephemeral);
    MemorySink sink(options.bodyLimit);

    const Outcome outcome =
        co_await perform(manager, request, state_->clock, stop, sink, options.progress);
    if (sink.outOfMemory()) {
        throw NetworkError(
            QNetworkReply::UnknownContentError,
            text(QT_TRANSLATE_NOOP("HttpClient", "Not enough memory to hold the download")));
    }

    HttpResponse response;
    response.statusCode = outcome.statusCode;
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
    const QNetworkRequest request = state_->request(url, false);

    ensurePrivateDirectory(directory);
    // Created exclusively and owner-only; removed with the object unless kept below.
    QTemporaryFile file(QDir(directory).filePath(QStringLiteral(".halvik-download-XXXXXX")));
    if (!file.open()) {
        throw FileSystemError(FileSystemError::Operation::createFile, directory,
                              file.errorString());
    }
    FileSink sink(file, options.bodyLimit);

    const Outcome outcome =
        co_await perform(manager, request, state_->clock, stop, sink, std::move(options.progress));

    if (sink.failure()) {
        throw FileSystemError(FileSystemError::Operation::writeFile, file.fileName(),
                              *sink.failure());
    }
    HttpFileResponse response;
    response.statusCode = outcome.statusCode;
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
