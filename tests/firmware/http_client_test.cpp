// HttpClient against a real HTTP(S) server on loopback.
#include "firmware/http_client.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <limits>
#include <optional>
#include <stop_token>
#include <thread>

#include "firmware/file_system_error.h"
#include "firmware/network_error.h"
#include "sim/loopback_http_server.h"
#include "tests/support/async_test_support.h"
#include "tests/support/self_signed_certificate.h"

namespace {

using Response = LoopbackHttpServer::Response;

// Builds a canned answer for one route. Headers are sent as given, so a test can announce a length
// or encoding that the body does not match.
Response answer(int status, QByteArray body,
                QList<std::pair<QByteArray, QByteArray>> headers = {}) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

// The server accepts the request and never answers it, so a call stays in flight until it is
// stopped, times out or the server goes away.
Response held() {
    Response response;
    response.hold = true;
    return response;
}

// A body the server frames as chunks, so no length is announced before it arrives.
Response chunked(const QList<QByteArray>& chunks) {
    // The framing is written here by hand. A 2000-byte piece becomes "7d0\r\n", the piece and
    // "\r\n", and the zero-size chunk at the end closes the body.
    QByteArray body;
    for (const QByteArray& chunk : chunks)
        body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    body += "0\r\n\r\n";
    return answer(200, body, {{"Transfer-Encoding", "chunked"}});
}

// Header names in HTTP are case-insensitive, so they are compared that way. The first match wins.
std::optional<QByteArray> headerOf(const LoopbackHttpServer::Request& request,
                                   const QByteArray& name) {
    for (const auto& [key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

// A port nothing listens on: one a server had and gave back.
quint16 closedPort() {
    // The server closes when it goes out of scope at return, leaving its port with no listener.
    LoopbackHttpServer server;
    EXPECT_TRUE(server.listen());
    return server.port();
}

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(scratch.isValid());
    }

    QUrl url(const QString& target) const { return server.baseUrl().resolved(QUrl(target)); }

    // Runs the call to its end with no stop token. Tests that expect a failure call client.get
    // directly and use async_test::failure instead.
    HttpResponse get(const QString& target, HttpRequestOptions options = {}) {
        return async_test::run(client.get(url(target), options, {}));
    }

    // Files in `directory`, hidden ones included.
    static QStringList filesIn(const QString& directory) {
        // Downloads are written to files whose names begin with a dot, so without Hidden a
        // leftover file would not be seen.
        return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    LoopbackHttpServer server;
    HttpClient client;
    QTemporaryDir scratch;
};

// Error statuses are not thrown. Each comes back with its body for the caller to judge, and none
// of these small bodies counts as over the limit.
TEST_F(HttpClientTest, StatusesComeBackWithTheirBodiesNotAsErrors) {
    struct Case {
        int status;
        QByteArray body;
    };
    const Case cases[] = {{200, "manifest line\n"},
                          {400, "bad request"},
                          {401, "who are you"},
                          {404, "no such file"},
                          {503, "busy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.setRoute("/file", answer(c.status, c.body));
        const HttpResponse response = get(QStringLiteral("/file"));
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.body, c.body);
        EXPECT_FALSE(response.bodyOverLimit);
    }
}

// The redirect target holds an escaped space and a query. The server must see it exactly as
// encoded, not decoded and encoded again.
TEST_F(HttpClientTest, FollowsARedirectAndRequestsTheTargetAsEncoded) {
    server.setRoute("/old", answer(302, "moved", {{"Location", "/new%20file?x=1"}}));
    server.setRoute("/new%20file?x=1", answer(200, "here"));

    const HttpResponse response = get(QStringLiteral("/old"));

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "here");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].target, "/new%20file?x=1");
}

TEST_F(HttpClientTest, ARefusedConnectionIsATransportErrorNotACancellation) {
    // closedPort() gives a port no server holds any more, so the connection is refused at once.
    const QUrl target(QStringLiteral("http://127.0.0.1:%1/Firmware").arg(closedPort()));

    const auto error = async_test::failure<NetworkError>(client.get(target, {}, {}));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(error->isCancelled());
    EXPECT_STREQ(error->caseName(), "ConnectionRefusedError");
    EXPECT_FALSE(error->description().isEmpty());
}

// The 1000 announced bytes never arrive. The short body must fail the call rather than come back
// as a 10-byte success.
TEST_F(HttpClientTest, AConnectionDroppedInTheMiddleOfTheBodyFails) {
    // 1000 bytes announced, 10 sent, then the server closes.
    server.setRoute("/cut", answer(200, "0123456789", {{"Content-Length", "1000"}}));

    const auto error = async_test::failure<NetworkError>(client.get(url("/cut"), {}, {}));

    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isCancelled());
}

TEST_F(HttpClientTest, AStopRequestedBeforehandSendsNothing) {
    std::stop_source stop;
    stop.request_stop();

    const auto getError =
        async_test::failure<NetworkError>(client.get(url("/file"), {}, stop.get_token()));
    // The directory does not exist, and the stopped download must not create it or leave a file in
    // it.
    const QString directory = scratch.filePath(QStringLiteral("downloads"));
    const auto downloadError = async_test::failure<NetworkError>(
        client.download(url("/file"), directory, {}, stop.get_token()));

    ASSERT_TRUE(getError);
    EXPECT_TRUE(getError->isCancelled());
    ASSERT_TRUE(downloadError);
    EXPECT_TRUE(downloadError->isCancelled());
    EXPECT_TRUE(filesIn(directory).isEmpty());
    // A request would have reached the server by the time a fresh one answers.
    EXPECT_EQ(get(QStringLiteral("/probe")).statusCode, 404);
    // Only the probe arrived, so neither stopped call sent a request before the probe was
    // answered.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/probe");
}

TEST_F(HttpClientTest, AStopAbortsARequestInFlightFromAnyThread) {
    server.setRoute("/held", held());
    for (const bool fromAnotherThread : {false, true}) {
        SCOPED_TRACE(fromAnotherThread ? "another thread" : "main thread");
        const qsizetype before = server.requests().size();
        std::stop_source stop;
        async_test::Pending<HttpResponse> call(client.get(url("/held"), {}, stop.get_token()));
        async_test::spinUntil([&] { return server.requests().size() > before; });
        // Letting the event loop turn a few times shows the call is really waiting on the held
        // answer and has not just been slow to start.
        async_test::Heartbeat heartbeat;
        async_test::spinUntil([&] { return heartbeat.beats() >= 3; });
        EXPECT_FALSE(call.done());

        if (fromAnotherThread) {
            // The other thread is joined before get(), so the stop has been requested by then. The
            // abort itself must still reach the request on the event-loop thread.
            std::thread([&stop] { stop.request_stop(); }).join();
        } else {
            stop.request_stop();
        }

        try {
            call.get();
            ADD_FAILURE() << "the call succeeded";
        } catch (const NetworkError& error) {
            EXPECT_TRUE(error.isCancelled());
            EXPECT_STREQ(error.caseName(), "cancelled");
        }
    }
}

TEST_F(HttpClientTest, AStalledTransferTimesOutAsSuchNotAsACancellation) {
    server.setRoute("/held", held());
    // The held answer never sends a byte. Once the 200 ms transfer timeout passes, the call must
    // fail as a timeout, kept apart from a stop.
    client.setTransferTimeout(std::chrono::milliseconds(200));

    const auto error = async_test::failure<NetworkError>(client.get(url("/held"), {}, {}));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::TimeoutError);
    EXPECT_FALSE(error->isCancelled());
}

TEST_F(HttpClientTest, ABodyPastTheLimitStopsTheTransferAndIsDropped) {
    const QByteArray piece(2000, 'x');
    struct Case {
        const char* name;
        Response response;
        qint64 limit;
        std::optional<qsizetype> bodySize;  // absent when over the limit
    };
    // The limit is inclusive: a body of exactly the limit is kept whole. Where the limit is
    // exceeded, bodyOverLimit is set and the body comes back empty.
    const Case cases[] = {
        // The announced length alone is enough; the server never sends that much.
        {"announced", answer(200, piece, {{"Content-Length", "100000000"}}), 5000, std::nullopt},
        {"announced, exactly the limit", answer(200, piece), 2000, 2000},
        {"streamed", chunked({piece, piece, piece}), 5000, std::nullopt},
        {"streamed, exactly the limit", chunked({piece, piece, piece}), 6000, 6000},
        {"no limit", chunked({piece, piece, piece}), -1, 6000},
        {"error status", answer(404, piece), 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoute("/big", c.response);
        HttpRequestOptions options;
        options.bodyLimit = c.limit;

        const HttpResponse response = get(QStringLiteral("/big"), options);

        EXPECT_EQ(response.statusCode, c.response.status);
        EXPECT_EQ(response.bodyOverLimit, !c.bodySize);
        EXPECT_EQ(response.body.size(), c.bodySize.value_or(0));
    }
}

// The body arrives in many reads; an announced one is gathered in a single buffer of exactly
// its size, never regrown and copied on the way.
TEST_F(HttpClientTest, AnAnnouncedBodyIsHeldOnceInABufferOfItsSize) {
    // The body is 3 MiB, and each byte comes from its index times 7. A piece put at the wrong
    // offset would therefore fail the comparison.
    QByteArray body(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    struct Case {
        const char* name;
        qint64 limit;
    };
    // The 4 MiB limit is above the 3 MiB body, so the body is kept, and the buffer size must
    // follow the announced length, not the limit.
    for (const Case& c : {Case{"no limit", -1}, Case{"within a limit", 4 << 20}}) {
        SCOPED_TRACE(c.name);
        server.setRoute("/image", answer(200, body));
        HttpRequestOptions options;
        options.bodyLimit = c.limit;

        const HttpResponse response = get(QStringLiteral("/image"), options);

        ASSERT_EQ(response.body, body);
        // A capacity equal to the size shows the buffer was made once at the announced length and
        // never grown.
        EXPECT_EQ(response.body.capacity(), body.size());
    }
}

// Room for an announced length that no memory holds cannot be made; that is no reason to
// fail, and must not throw out of Qt's signal handlers. This one is a lie, and the body cut
// short then fails the transfer as any short body does.
TEST_F(HttpClientTest, AnAnnouncedLengthBeyondAnyMemoryIsNoCrash) {
    server.setRoute("/huge",
                    answer(200, "0123456789", {{"Content-Length", "9223372036854775800"}}));
    HttpRequestOptions options;
    // A limit of the largest qint64 lets the announced length pass the limit check, so the client
    // really tries to make room for it.
    options.bodyLimit = std::numeric_limits<qint64>::max();

    const auto error = async_test::failure<NetworkError>(client.get(url("/huge"), options, {}));

    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isCancelled());
}

TEST_F(HttpClientTest, ADownloadPastTheLimitStopsAndLeavesNoFile) {
    const QByteArray piece(2000, 'x');
    struct Case {
        const char* name;
        Response response;
        qint64 limit;
        bool over;
    };
    const Case cases[] = {
        {"announced", answer(200, piece, {{"Content-Length", "100000000"}}), 5000, true},
        {"streamed", chunked({piece, piece, piece}), 5000, true},
        {"exactly the limit", chunked({piece, piece, piece}), 6000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoute("/big.img", c.response);
        // Each case gets its own directory, so a file left behind is charged to the case that left
        // it.
        const QString directory = scratch.filePath(QString::fromLatin1(c.name));
        HttpRequestOptions options;
        options.bodyLimit = c.limit;

        const HttpFileResponse response =
            async_test::run(client.download(url("/big.img"), directory, options, {}));

        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.bodyOverLimit, c.over);
        if (c.over) {
            // Over the limit, the partial file is removed and no path is returned.
            EXPECT_TRUE(response.filePath.isEmpty());
            EXPECT_TRUE(filesIn(directory).isEmpty())
                << filesIn(directory).join(u' ').toStdString();
        } else {
            EXPECT_EQ(QFileInfo(response.filePath).size(), 6000);
        }
    }
}

TEST_F(HttpClientTest, PlainHttpGoesOnlyToLoopbackAndNeverFollowsHttps) {
    const QString outside = QStringLiteral("http://updates.example.invalid/x.img");
    server.setRoute("/away", answer(302, "", {{"Location", outside.toUtf8()}}));
    server.setRoute("/x.img", answer(200, "image"));
    struct Case {
        const char* name;
        QUrl target;
        QUrl origin;
        // Counts requests per call. Each case makes both a get and a download, hence the doubling
        // below.
        qsizetype requests;  // reaching the loopback server
    };
    const Case cases[] = {
        {"named directly", QUrl(outside), {}, 0},
        {"redirected to", url("/away"), {}, 1},
        {"named by an https manifest", url("/x.img"),
         QUrl(QStringLiteral("https://updates.example.com/halvikbluetoothmanager/Firmware")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        const QString directory = scratch.filePath(QString::fromLatin1(c.name));
        HttpRequestOptions options;
        options.origin = c.origin;

        const auto getError = async_test::failure<NetworkError>(client.get(c.target, options, {}));
        const auto downloadError =
            async_test::failure<NetworkError>(client.download(c.target, directory, options, {}));

        for (const auto& error : {getError, downloadError}) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), QNetworkReply::InsecureRedirectError);
            EXPECT_TRUE(error->description().startsWith(QStringLiteral("Refused to fetch http")))
                << error->what();
        }
        // Each case makes a get and a download, so each case's count of requests reaching the
        // server is doubled.
        EXPECT_EQ(server.requests().size() - before, 2 * c.requests);
        EXPECT_TRUE(filesIn(directory).isEmpty());
    }
    // http from a loopback origin to loopback stays allowed.
    HttpRequestOptions local;
    // With a loopback http origin, the same loopback target is fetched normally.
    local.origin = server.baseUrl();
    EXPECT_EQ(async_test::run(client.get(url("/x.img"), local, {})).body, "image");
}

TEST_F(HttpClientTest, ABodyDrippedSlowerThanTheMinimumRateTimesOut) {
    // Time moves only as the server sends: each piece is `step` later.
    auto now = std::chrono::steady_clock::time_point{};
    // The client reads time only from this clock. It moves solely in beforePiece, so the rate seen
    // is the step per piece, however fast the pieces really go.
    client.setClock([&now] { return now; });
    struct Case {
        const char* name;
        qsizetype pieceSize;
        std::chrono::seconds step;
        bool completes;
    };
    const Case cases[] = {
        {"a byte every 20 s", 1, std::chrono::seconds(20), false},
        {"900 bytes a second", 900, std::chrono::seconds(1), false},
        {"2 KB a second", 2048, std::chrono::seconds(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 900 bytes a second, the 200 KiB body would take about 228 s, well past the 60-second
        // window. At 2048 bytes a second it takes 100 s, and every 60 seconds brings about 120 KB.
        Response drip = answer(200, QByteArray(200 * 1024, 'd'));
        drip.pieceSize = c.pieceSize;
        // The real pause between pieces is 1 ms, so a case that simulates minutes still runs
        // quickly.
        drip.pieceInterval = std::chrono::milliseconds(1);
        // 900 B/s is under 1 KB/s whichever size a KB is taken to be, and 2048 B/s is over it
        // either way.
        drip.beforePiece = [&now, step = c.step] { now += step; };
        server.setRoute("/drip", drip);

        if (c.completes) {
            EXPECT_EQ(get(QStringLiteral("/drip")).body.size(), 200 * 1024);
            continue;
        }
        const auto error = async_test::failure<NetworkError>(client.get(url("/drip"), {}, {}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QNetworkReply::TimeoutError);
        EXPECT_EQ(error->description(),
                  QStringLiteral("The server sent less than 1 KB/s for 60 seconds"));
    }
}

// Each case's description is checked word for word, so the client must turn Qt's generic failure
// into these exact texts.
TEST_F(HttpClientTest, FailuresQtLeavesVagueGetAClearText) {
    struct Case {
        const char* name;
        Response response;
        const char* text;
    };
    const Case cases[] = {
        {"a redirect without a Location", answer(302, "moved"),
         "The server redirected (HTTP 302) without saying where to"},
        {"a body that is no gzip", answer(200, "plain text", {{"Content-Encoding", "gzip"}}),
         "Decompression failed: the server sent a damaged compressed body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoute("/vague", c.response);

        const auto error = async_test::failure<NetworkError>(client.get(url("/vague"), {}, {}));

        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(), QString::fromUtf8(c.text));
    }
}

TEST_F(HttpClientTest, EphemeralRequestsNeitherSendNorKeepCookies) {
    server.setRoute("/login", answer(200, "hi", {{"Set-Cookie", "session=42; Path=/"}}));
    server.setRoute("/again", answer(200, "hi"));
    for (const bool ephemeral : {true, false}) {
        SCOPED_TRACE(ephemeral ? "ephemeral" : "shared");
        // A new client for each pass means the cookie from the ephemeral pass is never what the
        // shared pass reports.
        HttpClient fresh;
        HttpRequestOptions options;
        options.ephemeral = ephemeral;

        async_test::run(fresh.get(url("/login"), options, {}));
        async_test::run(fresh.get(url("/again"), options, {}));

        // The last request is /again. A cookie kept from /login would be sent with it.
        const std::optional<QByteArray> cookie = headerOf(server.requests().last(), "Cookie");
        if (ephemeral) {
            EXPECT_FALSE(cookie) << cookie->constData();
        } else {
            // Only the name and value go back to the server, not the Path attribute.
            EXPECT_EQ(cookie, QByteArray("session=42"));
        }
    }
}

TEST_F(HttpClientTest, OtherSchemesAreNotRequested) {
    const QString directory = scratch.filePath(QStringLiteral("downloads"));
    // An ftp URL on the loopback port, a local file and a bare relative URL are each answered
    // without a status.
    const QUrl urls[] = {QUrl(QStringLiteral("ftp://127.0.0.1:%1/Firmware").arg(server.port())),
                         QUrl::fromLocalFile(QStringLiteral("/etc/hostname")),
                         QUrl(QStringLiteral("Firmware"))};
    for (const QUrl& target : urls) {
        SCOPED_TRACE(target.toString().toStdString());
        const HttpResponse response = async_test::run(client.get(target, {}, {}));
        EXPECT_FALSE(response.statusCode);
        EXPECT_TRUE(response.body.isEmpty());

        const HttpFileResponse file = async_test::run(client.download(target, directory, {}, {}));
        EXPECT_FALSE(file.statusCode);
        EXPECT_TRUE(file.filePath.isEmpty());
    }
    // Neither call creates the download directory for a URL it will not fetch.
    EXPECT_FALSE(QFileInfo::exists(directory));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, DownloadWritesEachBodyToANewPrivateFile) {
    const QByteArray image(300 * 1024, '\x5a');
    server.setRoute("/image.img", answer(200, image));
    server.setRoute("/missing.img", answer(404, "not here"));
    // Missing, with a missing parent.
    const QString directory = scratch.filePath(QStringLiteral("cache/firmware"));

    const HttpFileResponse first =
        async_test::run(client.download(url("/image.img"), directory, {}, {}));
    const HttpFileResponse second =
        async_test::run(client.download(url("/image.img"), directory, {}, {}));
    const HttpFileResponse missing =
        async_test::run(client.download(url("/missing.img"), directory, {}, {}));

    // 0x0077 is the group and other bits of Qt's permission flags, so only the owner may enter the
    // directory.
    EXPECT_EQ(QFileInfo(directory).permissions() & 0x0077, 0) << "group or others may enter";
    EXPECT_EQ(first.statusCode, 200);
    // The same URL downloaded twice lands in two different files, so a second download never
    // overwrites the first.
    EXPECT_NE(first.filePath, second.filePath);
    for (const QString& path : {first.filePath, second.filePath}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), QDir(directory).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral(".halvik-download-")));
        // Qt's User flags mirror the current user's rights, so they are masked out. What is left
        // must be exactly owner read and write: not executable, and no access for group or others.
        EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), image);
    }
    // An error answer still is an answer: its body is the caller's to look at and remove.
    EXPECT_EQ(missing.statusCode, 404);
    // The 404 body is kept in a file just like a good image, and the caller is the one who removes
    // it.
    QFile body(missing.filePath);
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    EXPECT_EQ(body.readAll(), "not here");
}

TEST_F(HttpClientTest, AFailedOrStoppedDownloadLeavesNoFile) {
    // 100000 bytes are announced and only 10 are sent, so the download fails partway through its
    // file.
    server.setRoute("/cut.img", answer(200, "0123456789", {{"Content-Length", "100000"}}));
    server.setRoute("/held.img", held());
    const QString directory = scratch.path();

    EXPECT_TRUE(
        async_test::failure<NetworkError>(client.download(url("/cut.img"), directory, {}, {})));
    EXPECT_TRUE(filesIn(directory).isEmpty());

    std::stop_source stop;
    async_test::Pending<HttpFileResponse> held(
        client.download(url("/held.img"), directory, {}, stop.get_token()));
    // Two requests in all: the cut one above, and now the held one.
    async_test::spinUntil([&] { return server.requests().size() == 2; });
    stop.request_stop();
    try {
        held.get();
        ADD_FAILURE() << "the download succeeded";
    } catch (const NetworkError& error) {
        EXPECT_TRUE(error.isCancelled());
    }
    EXPECT_TRUE(filesIn(directory).isEmpty());
}

TEST_F(HttpClientTest, ADownloadDirectoryThatCannotBeCreatedIsAFileSystemError) {
    QFile blocker(scratch.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file stands where the directory should be, so creating the directory fails.
    const QString directory = scratch.filePath(QStringLiteral("plain-file/downloads"));

    const auto error =
        async_test::failure<FileSystemError>(client.download(url("/x"), directory, {}, {}));

    ASSERT_TRUE(error);
    EXPECT_STREQ(error->caseName(), "create");
    // The directory is made before any request is sent, so nothing reaches the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, TheServerAnswersOthersWhileOneIsHeldAndClosesItWhenItEnds) {
    // A server of its own, which can be destroyed while a request is still held.
    auto local = std::make_unique<LoopbackHttpServer>();
    ASSERT_TRUE(local->listen());
    const QUrl base = local->baseUrl();
    local->setRoute("/held", held());
    Response slow = answer(200, "slow");
    slow.delay = std::chrono::milliseconds(20);
    local->setRoute("/slow", slow);
    local->setRoute("/fast", answer(200, "fast"));

    async_test::Pending<HttpResponse> first(client.get(base.resolved(QUrl("/held")), {}, {}));
    async_test::Pending<HttpResponse> second(client.get(base.resolved(QUrl("/slow")), {}, {}));
    async_test::Pending<HttpResponse> third(client.get(base.resolved(QUrl("/fast")), {}, {}));
    // The other two get their answers while /held is still open, so one held connection does not
    // stall the server.
    EXPECT_EQ(third.get().body, "fast");
    EXPECT_EQ(second.get().body, "slow");
    EXPECT_FALSE(first.done());

    // Qt sends a request again once when its connection closed without an answer; that one is
    // refused.
    local.reset();
    try {
        first.get();
        ADD_FAILURE() << "the held request got an answer";
    } catch (const NetworkError& error) {
        EXPECT_FALSE(error.isCancelled()) << error.what();
    }
}

TEST_F(HttpClientTest, AClientMayGoWhileItsCallRuns) {
    server.setRoute("/held", held());
    auto shortLived = std::make_unique<HttpClient>();
    std::stop_source stop;
    async_test::Pending<HttpResponse> call(shortLived->get(url("/held"), {}, stop.get_token()));
    async_test::spinUntil([&] { return !server.requests().isEmpty(); });

    // The client goes before the stop is requested, and the pending call still ends with a
    // NetworkError.
    shortLived.reset();
    stop.request_stop();

    EXPECT_THROW(call.get(), NetworkError);
}

TEST_F(HttpClientTest, TheServerClosesOnAMalformedOrOversizedRequest) {
    // The three requests are a request line with no version, a header line with no colon, and a
    // header line of 70 KiB that never ends.
    const QByteArray requests[] = {"NONSENSE\r\n\r\n", "GET /x HTTP/1.1\r\nno colon\r\n\r\n",
                                   "GET /x HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a')};
    for (const QByteArray& bytes : requests) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        async_test::spinUntil([&] { return closed; });
        // The server closes each connection without writing anything back.
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    // None of the three is recorded as a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

class HttpsClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listenTls(tls.certificate, tls.key));
        server.setRoute("/Firmware", answer(200, "VX-E:1.1:VX-E_1.1.img\n"));
    }

    // Freshly generated for each test, and not in any trust store until a test adds it.
    SelfSignedCertificate tls = makeSelfSignedCertificate();
    LoopbackHttpServer server;
};

TEST_F(HttpsClientTest, AnUntrustedServerIsRefused) {
    HttpClient client;

    const auto error = async_test::failure<NetworkError>(
        client.get(server.baseUrl().resolved(QUrl("Firmware")), {}, {}));

    ASSERT_TRUE(error);
    // The certificate is not trusted, so the handshake fails before any request reaches the
    // server.
    EXPECT_EQ(error->code(), QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpsClientTest, ARedirectFromHttpsToPlainHttpIsRefusedEvenOnLoopback) {
    LoopbackHttpServer plain;
    ASSERT_TRUE(plain.listen());
    plain.setRoute("/Firmware", answer(200, "downgraded"));
    // The Location is the plain http server on loopback, where http would otherwise be allowed.
    server.setRoute(
        "/down",
        answer(302, "", {{"Location", plain.baseUrl().resolved(QUrl("Firmware")).toEncoded()}}));
    HttpClient client;
    client.addCaCertificates({tls.certificate});

    const auto error = async_test::failure<NetworkError>(
        client.get(server.baseUrl().resolved(QUrl("down")), {}, {}));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::InsecureRedirectError);
    EXPECT_TRUE(error->description().contains(QStringLiteral("must not lead to plain http")))
        << error->what();
    // The downgraded target is never requested.
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST_F(HttpsClientTest, AServerSignedByAnAddedCaIsAccepted) {
    HttpClient client;
    // Adding the generated certificate as a CA is the only difference from the refused case.
    client.addCaCertificates({tls.certificate});
    EXPECT_EQ(server.baseUrl().scheme(), QStringLiteral("https"));

    const HttpResponse response =
        async_test::run(client.get(server.baseUrl().resolved(QUrl("Firmware")), {}, {}));

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "VX-E:1.1:VX-E_1.1.img\n");
}

}  // namespace
