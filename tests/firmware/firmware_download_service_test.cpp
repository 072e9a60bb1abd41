// The firmware download: the order of its checks over a transport under the test's control,
// the file kept in temporaryFile mode, and the whole path over real HTTP on loopback.

#include "firmware/firmware_download_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include <unistd.h>

#include "firmware/network_error.h"
#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"
#include "services/overloaded.h"
#include "sim/loopback_http_server.h"
#include "tests/support/async_test_support.h"

namespace {

const QUrl kBase(QStringLiteral("https://fw.example.com/halvikbluetoothmanager/"));
// Builds the exact text a download ends with when the body is over the size limit; %1 is the limit
// as the service words it, such as "8 bytes" for this fixture's limit of 8 or "64 MiB" for the
// application's default.
QString overLimit(const char* limit) {
    return QStringLiteral(
               "imageVerificationFailed: Firmware image verification failed: Firmware "
               "is larger than %1, more than any headset image")
        .arg(QLatin1String(limit));
}

// What a download ended with, as one comparable line: the payload, or the error's case and
// the text the user would see.
QString outcome(QCoro::Task<FirmwarePayload> task) {
    // Runs the task to its end and turns success, an updater failure or a cancellation into one
    // string, so EXPECT_EQ can compare every ending the same way; any other exception leaves this
    // function and fails the test.
    try {
        const FirmwarePayload payload = async_test::run(std::move(task));
        return std::visit(Overloaded{
                              [](const FirmwarePayload::Memory& m) {
                                  // The memory payload's bytes read as Latin-1, so a body of
                                  // "IMAGE" gives "memory:IMAGE".
                                  return QStringLiteral("memory:") + QString::fromLatin1(m.bytes);
                              },
                              [](const FirmwarePayload::File& f) {
                                  // A stored file is reported by its URL, which the tests compare
                                  // with stored().
                                  return QStringLiteral("file:") + f.url.toString();
                              },
                          },
                          payload.value());
    } catch (const UpdaterError& error) {
        // Errors from the transport land here too: TransportErrorsPassUnchanged expects
        // "ConnectionRefusedError: Connection refused" from this branch.
        return QString::fromLatin1(error.caseName()) + QStringLiteral(": ") + error.description();
    } catch (const CancellationError&) {
        return QStringLiteral("CancellationError");
    }
}

// An unopenable file gives "<unreadable>" rather than empty bytes, so a missing file is never
// mistaken for the empty image that FileModeStoresTheBodyAsUpdateFileImg expects.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Truncate makes a shorter write replace longer earlier content. An ASSERT failure here returns
// only from this helper, but gtest still records it against the running test.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Records every request and answers as told. The HTTP client's way of storing a body is
// copied: a new hidden file in the requested directory.
class FakeTransport final : public FirmwareDownloadTransport {
  public:
    // One entry per request, in the order made; directory stays empty for fetchData calls.
    struct Call {
        QUrl url;
        qint64 bodyLimit = -1;
        QString directory;
        QUrl origin;
    };

    // Records the call, runs during, then throws the set error or answers with response. The stop
    // token and the progress callback are ignored, so a stop can only show through during and the
    // service's own checks.
    QCoro::Task<HttpResponse> fetchData(QUrl url, QUrl origin, qint64 bodyLimit, std::stop_token,
                                        DownloadProgress) const override {
        calls.push_back({url, bodyLimit, {}, origin});
        if (during) during();
        // The error stays set for later calls until a test resets it, as
        // AStopWhileWaitingIsTheCancellationAndKeepsNothing does between cases.
        if (error) throw *error;
        co_return response;
    }

    // Same order as fetchData. The body is written whatever the status, so a refused download also
    // leaves a hidden file the service has to remove.
    QCoro::Task<HttpFileResponse> downloadFile(QUrl url, QUrl origin, QString directory,
                                               qint64 bodyLimit, std::stop_token,
                                               DownloadProgress) const override {
        calls.push_back({url, bodyLimit, directory, origin});
        if (during) during();
        if (error) throw *error;
        const QString path =
            QDir(directory).filePath(QStringLiteral(".download-%1").arg(calls.size()));
        // With fileMissing the path is still returned, but nothing exists there, which drives the
        // service's move failure.
        if (!fileMissing) write(path, response.body);
        HttpFileResponse answer{response.statusCode, path};
        co_return answer;
    }

    HttpResponse response{200, "IMAGE", false};
    std::optional<NetworkError> error;
    bool fileMissing = false;  // answers with a file that is not there
    // Runs while the transfer is in flight: the moment a stop "meanwhile" happens.
    std::function<void()> during;
    // Mutable because the overridden transport methods are const.
    mutable std::vector<Call> calls;
};

class FirmwareDownloadTest : public ::testing::Test {
  protected:
    // Every test gets a fresh fake, an empty temporary directory and an unstopped stop source.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The constructor's base URL plays no part in these requests: they resolve against the base
    // given to downloadFirmware, as the tests expecting URLs under kBase show. The limit defaults
    // to 8 bytes.
    FirmwareDownloadService service(FirmwareStorageMode mode, qint64 sizeLimit = 8) const {
        return FirmwareDownloadService(QUrl(QStringLiteral("https://unused.example.com/")), mode,
                                       transport_, dir_.path(), sizeLimit);
    }
    // The service value is a temporary: the download must not need it once started.
    QString download(FirmwareStorageMode mode, const QString& name = QStringLiteral("x.img"),
                     const QUrl& base = kBase) {
        // The token comes from the fixture's stop source, so a stop requested before or during the
        // call reaches this download.
        return outcome(service(mode).downloadFirmware(name, base, stop_.get_token()));
    }
    // The fixed name that file mode stores the image under in the private directory.
    QString destination() const { return dir_.filePath(QStringLiteral("update_file.img")); }
    // The outcome string of a successful file-mode download.
    QString stored() const {
        return QStringLiteral("file:") + QUrl::fromLocalFile(destination()).toString();
    }
    // Hidden entries are listed so that a leftover ".download-N" file counts; "." and ".." are
    // left out.
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Shared, so every service built by service() talks to this one fake and its recorded calls.
    std::shared_ptr<FakeTransport> transport_ = std::make_shared<FakeTransport>();
    QTemporaryDir dir_;
    std::stop_source stop_;
};

constexpr auto kMemory = FirmwareStorageMode::memory;
constexpr auto kFile = FirmwareStorageMode::temporaryFile;

// The rows show the order of the checks. A missing status wins even over an over-limit body; a bad
// status (500) wins over the limit; the limit wins over emptiness (200, empty, over); an empty
// body fails for any status from 200 to 299, 204 included. A null expected means the over-limit
// message.
TEST_F(FirmwareDownloadTest, MemoryModeChecksTheAnswerInOrder) {
    const struct {
        std::optional<int> status;
        const char* body;
        bool overLimit;
        const char* expected;
    } cases[] = {
        {200, "IMAGE", false, "memory:IMAGE"},
        {299, "IMAGE", false, "memory:IMAGE"},
        {200, "12345678", false, "memory:12345678"},  // exactly the limit
        {std::nullopt, "IMAGE", false, "invalidServerResponse: Invalid server response"},
        {std::nullopt, "", true, "invalidServerResponse: Invalid server response"},
        {199, "IMAGE", false, "serverStatusCode: Server error: 199"},
        {300, "IMAGE", false, "serverStatusCode: Server error: 300"},
        {404, "", false, "serverStatusCode: Server error: 404"},
        {500, "", true, "serverStatusCode: Server error: 500"},
        {200, "", false, "emptyFirmwareData: Downloaded firmware data is empty"},
        {204, "", false, "emptyFirmwareData: Downloaded firmware data is empty"},
        {200, "", true, nullptr},
        {200, "123456789", false, nullptr},  // a transport that ignored the limit
    };
    for (const auto& c : cases) {
        // A missing status shows as -1 in the trace.
        SCOPED_TRACE(testing::Message() << c.status.value_or(-1) << " " << c.body);
        transport_->response = HttpResponse{c.status, c.body, c.overLimit};
        EXPECT_EQ(download(kMemory),
                  c.expected ? QString::fromLatin1(c.expected) : overLimit("8 bytes"));
        // Calls pile up across rows, so back() is the request this row made.
        ASSERT_FALSE(transport_->calls.empty());
        // The limit handed to the transport is the service's sizeLimit, 8 here.
        EXPECT_EQ(transport_->calls.back().bodyLimit, 8);
        // The origin passed is the base given to downloadFirmware.
        EXPECT_EQ(transport_->calls.back().origin, kBase);
    }
}

// Tab, CR and LF around the name are trimmed and the inner space is percent-encoded; a complete
// URL replaces the base entirely.
TEST_F(FirmwareDownloadTest, RequestsTheTrimmedNameUnderTheGivenBase) {
    EXPECT_EQ(download(kMemory, QStringLiteral(" \t VX-E V1.0.img\r\n")), "memory:IMAGE");
    EXPECT_EQ(download(kMemory, QStringLiteral("https://mirror.example.com/x.img")),
              "memory:IMAGE");
    ASSERT_EQ(transport_->calls.size(), 2u);
    EXPECT_EQ(transport_->calls[0].url.toEncoded(),
              "https://fw.example.com/halvikbluetoothmanager/VX-E%20V1.0.img");
    EXPECT_EQ(transport_->calls[1].url.toEncoded(), "https://mirror.example.com/x.img");
}

// Leaving out sizeLimit gives 64 * 1024 * 1024 = 67108864 bytes. A default-constructed stop token
// has no stop state, so no stop can ever arrive.
TEST_F(FirmwareDownloadTest, SixtyFourMiBIsTheDefaultLimit) {
    const FirmwareDownloadService defaultLimit(kBase, kMemory, transport_, dir_.path());
    EXPECT_EQ(outcome(defaultLimit.downloadFirmware(QStringLiteral("x.img"), kBase, {})),
              "memory:IMAGE");
    ASSERT_EQ(transport_->calls.size(), 1u);
    EXPECT_EQ(transport_->calls[0].bodyLimit, 64 * 1024 * 1024);
}

// An empty name, blanks, a whitespace mix including U+00A0, a name that gives no valid URL and an
// empty base all end in the same empty-name error, in both modes.
TEST_F(FirmwareDownloadTest, NamesThatGiveNoUrlFailBeforeAnyRequest) {
    const QString expected = QStringLiteral("emptyFirmwareFileName: Firmware file name is empty");
    for (const auto mode : {kMemory, kFile}) {
        EXPECT_EQ(download(mode, QString()), expected);
        EXPECT_EQ(download(mode, QStringLiteral("    ")), expected);
        EXPECT_EQ(download(mode, QStringLiteral(" \r\n\t\u00a0")), expected);
        EXPECT_EQ(download(mode, QStringLiteral("x y:z.img")), expected);
        EXPECT_EQ(download(mode, QStringLiteral("x.img"), QUrl()), expected);
    }
    // None of these reached the transport, and no file was left behind.
    EXPECT_TRUE(transport_->calls.empty());
    EXPECT_TRUE(entries().isEmpty());
}

// A stop already requested comes before the name check: even a blank name gives the cancellation,
// and no request is made.
TEST_F(FirmwareDownloadTest, AStopBeforeTheRequestComesFirst) {
    stop_.request_stop();
    for (const auto mode : {kMemory, kFile}) {
        EXPECT_EQ(download(mode), "CancellationError");
        EXPECT_EQ(download(mode, QStringLiteral("  ")), "CancellationError");
    }
    EXPECT_TRUE(transport_->calls.empty());
}

TEST_F(FirmwareDownloadTest, AStopWhileWaitingIsTheCancellationAndKeepsNothing) {
    // During the transfer the fake requests a stop on whatever source stop_ holds at that moment.
    transport_->during = [this] { stop_.request_stop(); };
    const auto stoppedMeanwhile = [this](FirmwareStorageMode mode) {
        // A stop source stays stopped once requested, so each attempt gets a fresh one; the
        // download's token comes from this new source.
        stop_ = std::stop_source();
        return download(mode);
    };
    for (const auto mode : {kMemory, kFile}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The client aborted the transfer on the stop.
        transport_->error = NetworkError::cancelled();
        EXPECT_EQ(stoppedMeanwhile(mode), "CancellationError");
        // The answer arrived as the stop came: dropped, even a refusal.
        transport_->error.reset();
        transport_->response = HttpResponse{200, "IMAGE", false};
        EXPECT_EQ(stoppedMeanwhile(mode), "CancellationError");
        transport_->response = HttpResponse{404, "", false};
        EXPECT_EQ(stoppedMeanwhile(mode), "CancellationError");
    }
    // Two modes times three attempts: every attempt reached the transport before the stop.
    EXPECT_EQ(transport_->calls.size(), 6u);
    // In file mode the fake wrote ".download-N" for the two attempts that did not throw; the empty
    // directory shows the service removed them after the stop.
    EXPECT_TRUE(entries().isEmpty());
}

// stop_ is never requested here, so even the transport's cancelled error keeps its own case name
// instead of becoming CancellationError.
TEST_F(FirmwareDownloadTest, TransportErrorsPassUnchanged) {
    for (const auto mode : {kMemory, kFile}) {
        transport_->error = NetworkError(QNetworkReply::ConnectionRefusedError,
                                         QStringLiteral("Connection refused"));
        EXPECT_EQ(download(mode), "ConnectionRefusedError: Connection refused");
        // An abort that no stop of ours caused is a network failure the user sees.
        transport_->error = NetworkError::cancelled();
        EXPECT_EQ(download(mode), "cancelled: Operation canceled");
    }
}

TEST_F(FirmwareDownloadTest, FileModeStoresTheBodyAsUpdateFileImg) {
    transport_->response = HttpResponse{200, "NEW", false};
    // The fake's hidden ".download-1" has been moved to update_file.img.
    EXPECT_EQ(download(kFile), stored());
    EXPECT_EQ(contents(destination()), "NEW");
    EXPECT_EQ(entries(), QStringList{"update_file.img"});
    ASSERT_EQ(transport_->calls.size(), 1u);
    // The transport is asked to store into the service's private directory.
    EXPECT_EQ(transport_->calls[0].directory, dir_.path());

    // An earlier, longer image is replaced, not appended to or overlaid.
    write(destination(), "AN OLDER AND LONGER IMAGE");
    transport_->response = HttpResponse{200, "NEWER", false};
    EXPECT_EQ(download(kFile), stored());
    EXPECT_EQ(contents(destination()), "NEWER");

    // Nobody checks for an empty body in this mode; the installation refuses it.
    transport_->response = HttpResponse{200, "", false};
    // An empty body is stored as an empty file and reported as a success.
    EXPECT_EQ(download(kFile), stored());
    EXPECT_EQ(contents(destination()), "");
    EXPECT_EQ(entries(), QStringList{"update_file.img"});
}

// A symbolic link at the destination, to a real file or to nothing, is replaced by a regular file;
// the link's target is neither written nor created.
TEST_F(FirmwareDownloadTest, FileModeReplacesALinkNeverItsTarget) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    write(target, "PRECIOUS");
    const QString dangling = elsewhere.filePath(QStringLiteral("not-there"));
    transport_->response = HttpResponse{200, "NEW", false};

    for (const QString& pointsTo : {target, dangling}) {
        SCOPED_TRACE(pointsTo.toStdString());
        ASSERT_TRUE(QFile::link(pointsTo, destination()));
        EXPECT_EQ(download(kFile), stored());
        EXPECT_FALSE(QFileInfo(destination()).isSymLink());
        EXPECT_EQ(contents(destination()), "NEW");
        // Removed so the next pass can create its link, which cannot be made over an existing
        // file.
        ASSERT_TRUE(QFile::remove(destination()));
    }
    EXPECT_EQ(contents(target), "PRECIOUS");
    EXPECT_FALSE(QFileInfo::exists(dangling));
}

// Each refusal leaves the earlier "OLD" image untouched and removes the hidden download; 302 also
// counts as a refusal because it lies outside 200 to 299.
TEST_F(FirmwareDownloadTest, FileModeRefusalsKeepTheEarlierImageAndDropTheDownload) {
    write(destination(), "OLD");
    const struct {
        std::optional<int> status;
        const char* expected;
    } cases[] = {
        {std::nullopt, "invalidServerResponse: Invalid server response"},
        {403, "serverStatusCode: Server error: 403"},
        {404, "serverStatusCode: Server error: 404"},
        {302, "serverStatusCode: Server error: 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        transport_->response = HttpResponse{c.status, "<html>error</html>", false};
        EXPECT_EQ(download(kFile), c.expected);
        EXPECT_EQ(entries(), QStringList{"update_file.img"});
        EXPECT_EQ(contents(destination()), "OLD");
    }
}

// With a directory at the destination the old image cannot be removed: the case is "remove", and
// the system's text is checked only for being there.
TEST_F(FirmwareDownloadTest, FileSystemFailuresPassUnchanged) {
    // A directory where the image goes cannot be removed as a file.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("update_file.img/inside")));
    const QString removeFailure = download(kFile);
    EXPECT_TRUE(removeFailure.startsWith("remove: ")) << removeFailure.toStdString();
    EXPECT_GT(removeFailure.size(), QStringLiteral("remove: ").size());
    // Only the blocking directory is left: the hidden download was removed even though the removal
    // failed.
    EXPECT_EQ(entries(), QStringList{"update_file.img"});  // the download was removed
    ASSERT_TRUE(QDir(destination()).removeRecursively());

    // The fake reports a path it never wrote, so the move fails with the destination in the
    // message and the system's no-such-file text.
    transport_->fileMissing = true;
    EXPECT_EQ(download(kFile), QStringLiteral("move: The file could not be saved as %1: No such "
                                              "file or directory")
                                   .arg(destination()));
    EXPECT_TRUE(entries().isEmpty());

    // Without a private directory nothing is requested, let alone stored in the working one.
    const FirmwareDownloadService nowhere(kBase, kFile, transport_, QString());
    // An empty temporary directory fails as "create" before any request: the count stays at the
    // two calls made above.
    EXPECT_EQ(outcome(nowhere.downloadFirmware(QStringLiteral("x.img"), kBase, {})),
              "create: No private temporary folder could be found for the download");
    EXPECT_EQ(transport_->calls.size(), 2u);
}

// makeDefault picks memory mode and privateTemporaryDirectory(); the rest checks that directory is
// found without Qt messages, exists, belongs to the current user and gives group and others no
// permission.
TEST(FirmwareDownloadDefault, MemoryModeAndAPrivateDirectory) {
    const QUrl base(QStringLiteral("https://fw.example.com/halvikbluetoothmanager/"));
    const FirmwareDownloadService service =
        FirmwareDownloadService::makeDefault(base, std::make_shared<HttpClient>());
    EXPECT_EQ(service.baseURL, base);
    EXPECT_EQ(service.storageMode, FirmwareStorageMode::memory);
    EXPECT_EQ(service.temporaryDirectory, privateTemporaryDirectory());

    // Found quietly: the command line's error output is compared exactly.
    static int messages = 0;
    // Every Qt message during the lookup is counted; the previous handler is restored right after.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++messages; });
    const QString directory = privateTemporaryDirectory();
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, 0);
    ASSERT_FALSE(directory.isEmpty());
    const QFileInfo info(directory);
    ASSERT_TRUE(info.isDir());
    EXPECT_EQ(info.ownerId(), ::getuid());
    const auto othersMay = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(info.permissions() & othersMay) << directory.toStdString();
}

// Over real HTTP on loopback, through the client the application uses.
class FirmwareDownloadOverHttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The server must be listening before base() can give its URL.
        ASSERT_TRUE(server_.listen());
    }

    // The trailing slash makes names resolve inside that directory, not beside it.
    QUrl base() const { return server_.baseUrl().resolved(QUrl("halvikbluetoothmanager/")); }
    FirmwareDownloadService service(FirmwareStorageMode mode, qint64 sizeLimit = 16) const {
        // A new transport per service, all over the one shared HTTP client.
        return FirmwareDownloadService(base(), mode, std::make_shared<HttpFirmwareTransport>(http_),
                                       dir_.path(), sizeLimit);
    }
    QString download(FirmwareStorageMode mode, const QString& name) {
        return outcome(service(mode).downloadFirmware(name, base(), stop_.get_token()));
    }
    // Names are given already encoded, as they appear in the request target the server sees.
    void route(const QByteArray& name, LoopbackHttpServer::Response response) {
        server_.setRoute("/halvikbluetoothmanager/" + name, std::move(response));
    }
    QList<QByteArray> targets() const {
        QList<QByteArray> targets;
        for (const auto& request : server_.requests())
            targets.append(request.target);
        return targets;
    }
    QString destination() const { return dir_.filePath(QStringLiteral("update_file.img")); }
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    LoopbackHttpServer server_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    QTemporaryDir dir_;
    std::stop_source stop_;
};

// The application's default service, whose own base is unused, fetches under the base passed in:
// the trailing newline is trimmed and the space sent as %20.
TEST_F(FirmwareDownloadOverHttpTest, ANameWithSpacesIsRequestedEncoded) {
    LoopbackHttpServer::Response image;
    image.body = "VX-E IMAGE";
    route("VX-E%20V1.0.img", image);
    const FirmwareDownloadService application =
        FirmwareDownloadService::makeDefault(QUrl("https://unused.example.com/"), http_);
    EXPECT_EQ(outcome(application.downloadFirmware(QStringLiteral("VX-E V1.0.img\n"), base(),
                                                   stop_.get_token())),
              "memory:VX-E IMAGE");
    EXPECT_EQ(targets(), QList<QByteArray>{"/halvikbluetoothmanager/VX-E%20V1.0.img"});
}

// The complete URL goes to the second server; the first one never sees a request.
TEST_F(FirmwareDownloadOverHttpTest, ACompleteUrlIsFetchedWhateverTheBase) {
    LoopbackHttpServer mirror;
    ASSERT_TRUE(mirror.listen());
    LoopbackHttpServer::Response image;
    image.body = "MIRRORED";
    mirror.setRoute("/elsewhere/x.img", image);
    const QString url = mirror.baseUrl().resolved(QUrl("elsewhere/x.img")).toString();
    EXPECT_EQ(download(FirmwareStorageMode::memory, url), "memory:MIRRORED");
    EXPECT_TRUE(server_.requests().isEmpty());
    ASSERT_EQ(mirror.requests().size(), 1);
    EXPECT_EQ(mirror.requests()[0].target, "/elsewhere/x.img");
}

// The bytes received against the length the server announced, in both modes; a body of
// unannounced length reports a total of 0 until it is complete. The last figure is the whole
// body, before the call returns.
TEST_F(FirmwareDownloadOverHttpTest, ReportsTheBytesReceivedAgainstTheAnnouncedLength) {
    // 3 * 1024 * 1024 + 17 = 3145745 bytes.
    const QByteArray body(3 * 1024 * 1024 + 17, 'x');
    LoopbackHttpServer::Response announced;
    announced.body = body;
    route("announced.img", announced);
    LoopbackHttpServer::Response chunked;
    chunked.headers = {{"Transfer-Encoding", "chunked"}};
    // The chunked body written by hand: the length in hex, CRLF, the bytes, CRLF, then the
    // zero-length chunk that ends it, so no Content-Length is announced.
    chunked.body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    route("unannounced.img", chunked);

    const struct {
        const char* name;
        FirmwareStorageMode mode;
        // The total every report but the last is expected to carry.
        qint64 total;
    } cases[] = {{"announced.img", FirmwareStorageMode::memory, body.size()},
                 {"announced.img", FirmwareStorageMode::temporaryFile, body.size()},
                 {"unannounced.img", FirmwareStorageMode::memory, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TransferProgress> seen;
        bool returned = false;
        // A report after the call has returned fails the test.
        auto watch = [&](TransferProgress p) {
            EXPECT_FALSE(returned);
            seen.push_back(p);
        };
        // The size limit equals the body's size, so the body is exactly at the limit and accepted.
        async_test::run(
            service(c.mode, body.size())
                .downloadFirmware(QString::fromLatin1(c.name), base(), stop_.get_token(), watch));
        returned = true;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().done, body.size());
        // Once the body is complete its length is known either way.
        EXPECT_EQ(seen.back().total, body.size());
        // Every report but the last carries the case's total, and the bytes received grow strictly
        // from one report to the next.
        for (size_t i = 0; i < seen.size(); ++i) {
            if (i + 1 < seen.size()) {
                EXPECT_EQ(seen[i].total, c.total);
            }
            if (i > 0) {
                EXPECT_GT(seen[i].done, seen[i - 1].done);
            }
        }
    }
}

TEST_F(FirmwareDownloadOverHttpTest, ABlankNameMakesNoRequest) {
    for (const auto mode : {FirmwareStorageMode::memory, FirmwareStorageMode::temporaryFile}) {
        EXPECT_EQ(download(mode, QStringLiteral("     ")),
                  "emptyFirmwareFileName: Firmware file name is empty");
    }
    EXPECT_TRUE(server_.requests().isEmpty());
}

// Neither mode leaves a file for a refused answer.
TEST_F(FirmwareDownloadOverHttpTest, RefusalsAndEmptyAnswersStoreNothing) {
    for (const int status : {403, 404}) {
        LoopbackHttpServer::Response refusal;
        refusal.status = status;
        refusal.body = "<html>refused</html>";
        route("x.img", refusal);
        const QString expected = QStringLiteral("serverStatusCode: Server error: %1").arg(status);
        EXPECT_EQ(download(FirmwareStorageMode::memory, "x.img"), expected);
        EXPECT_EQ(download(FirmwareStorageMode::temporaryFile, "x.img"), expected);
        EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
    }
    // A default Response answers with a success status and an empty body, as the expected
    // empty-data error shows.
    route("x.img", LoopbackHttpServer::Response{});
    EXPECT_EQ(download(FirmwareStorageMode::memory, "x.img"),
              "emptyFirmwareData: Downloaded firmware data is empty");
}

// 16 bytes is exactly the limit and passes; 17 is one over and fails in both modes.
TEST_F(FirmwareDownloadOverHttpTest, TheSizeLimitHolds) {
    LoopbackHttpServer::Response image;
    image.body = QByteArray(16, 'i');
    route("exact.img", image);
    image.body = QByteArray(17, 'i');
    route("over.img", image);
    // Announced larger than the limit: refused on the announcement, before any body arrives.
    LoopbackHttpServer::Response announced;
    // 4294967296 is 2^32 bytes, far above 64 MiB; the short body never counts, because the
    // announced length alone is refused.
    announced.headers = {{"Content-Length", "4294967296"}};
    announced.body = "short";
    route("announced.img", announced);

    EXPECT_EQ(download(FirmwareStorageMode::memory, "exact.img"),
              "memory:" + QString(16, QChar('i')));
    for (const auto mode : {FirmwareStorageMode::memory, FirmwareStorageMode::temporaryFile}) {
        SCOPED_TRACE(mode == FirmwareStorageMode::memory ? "memory" : "file");
        EXPECT_EQ(download(mode, "over.img"), overLimit("16 bytes"));
        EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
        // The application's limit, far below the image format's 4 GiB.
        const FirmwareDownloadService application(
            base(), mode, std::make_shared<HttpFirmwareTransport>(http_), dir_.path());
        EXPECT_EQ(outcome(application.downloadFirmware("announced.img", base(), {})),
                  overLimit("64 MiB"));
        EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
    }
}

// A scheme-relative name resolved against the http loopback base, an explicit http URL to another
// host, and a loopback http URL named under an https manifest base are all refused before any
// request, in both modes.
TEST_F(FirmwareDownloadOverHttpTest, ANameLeadingToPlainHttpElsewhereIsNotFetched) {
    LoopbackHttpServer::Response image;
    image.body = "IMAGE";
    route("x.img", image);
    const QUrl httpsManifest(QStringLiteral("https://fw.example.com/halvikbluetoothmanager/"));
    const struct {
        QString name;
        QUrl manifestBase;
    } cases[] = {
        {QStringLiteral("//updates.example.invalid/x.img"), base()},
        {QStringLiteral("http://updates.example.invalid/x.img"), base()},
        // Loopback, but named by a manifest that came over https.
        {base().resolved(QUrl("x.img")).toString(), httpsManifest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const auto mode : {FirmwareStorageMode::memory, FirmwareStorageMode::temporaryFile}) {
            const QString result =
                outcome(service(mode).downloadFirmware(c.name, c.manifestBase, {}));
            EXPECT_TRUE(
                result.startsWith(QStringLiteral("InsecureRedirectError: Refused to fetch "
                                                 "http")))
                << result.toStdString();
        }
    }
    // Nothing reached the loopback server and nothing was stored.
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
}

TEST_F(FirmwareDownloadOverHttpTest, FileModeReplacesTheEarlierFileAndALinkThere) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    write(target, "PRECIOUS AND LONGER THAN THE IMAGE");
    // The destination starts out as a link to a longer file elsewhere.
    ASSERT_TRUE(QFile::link(target, destination()));
    LoopbackHttpServer::Response image;
    image.body = "NEW IMAGE";
    route("x.img", image);

    const QString stored = "file:" + QUrl::fromLocalFile(destination()).toString();
    // Over HTTP, too, the link is replaced by a regular file holding only the new body, and its
    // target keeps its contents.
    EXPECT_EQ(download(FirmwareStorageMode::temporaryFile, "x.img"), stored);
    EXPECT_FALSE(QFileInfo(destination()).isSymLink());
    EXPECT_EQ(contents(destination()), "NEW IMAGE");
    EXPECT_EQ(contents(target), "PRECIOUS AND LONGER THAN THE IMAGE");

    image.body = "NEWER";
    // Setting the route again replaces the earlier answer for that path.
    route("x.img", image);
    EXPECT_EQ(download(FirmwareStorageMode::temporaryFile, "x.img"), stored);
    EXPECT_EQ(contents(destination()), "NEWER");
    // The second download replaced the first, and no hidden download files remain.
    EXPECT_EQ(entries(), QStringList{"update_file.img"});
}

TEST_F(FirmwareDownloadOverHttpTest, AStopWhileTheRequestIsInFlightCancels) {
    LoopbackHttpServer::Response held;
    // A held response is never answered, so the download stays waiting.
    held.hold = true;
    route("x.img", held);
    for (const auto mode : {FirmwareStorageMode::memory, FirmwareStorageMode::temporaryFile}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::stop_source stop;
        // Requests from the previous mode are still counted, so the wait below is for this mode's
        // new request.
        const qsizetype before = server_.requests().size();
        async_test::Pending<FirmwarePayload> pending(
            service(mode).downloadFirmware("x.img", base(), stop.get_token()));
        // Once the request has reached the server, the download is waiting on the transfer, not
        // before it.
        async_test::spinUntil([&] { return server_.requests().size() > before; });
        EXPECT_FALSE(pending.done());
        stop.request_stop();
        // The stop during the transfer ends the download with CancellationError, not a network
        // error.
        EXPECT_THROW(pending.get(), CancellationError);
    }
    // A stopped file-mode download leaves nothing in the directory.
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
}

}  // namespace
