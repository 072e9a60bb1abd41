// The self-update against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <stop_token>

#include "appupdate/app_update_error.h"
#include "appupdate/app_update_service.h"
#include "firmware/file_system_error.h"
#include "firmware/http_client.h"
#include "firmware/manifest_text.h"
#include "firmware/network_error.h"
#include "sim/loopback_http_server.h"
#include "tests/support/async_test_support.h"
#include "tests/support/qt_printers.h"

namespace {

using Response = LoopbackHttpServer::Response;

constexpr char kManifestTarget[] = "/halvikbluetoothmanager/Software";
// A two-line manifest whose second line names the same product in lower case. The cases below show
// the result: against "1.3.4" the offer is "1.3.5", so the leading v is dropped and the second
// line's 5 becomes the next piece after "1.3".
constexpr char kVersionAndSuffix[] =
    "HalvikVexUpdaterForMac:v1.3:Setup.pkg\nhalvikvexupdaterformac:5\n";

// Fixture joining a loopback HTTP server, one shared HttpClient and a temporary downloads folder;
// each test builds fresh AppUpdateService values over these, so routes and recorded requests carry
// over between calls inside one test.
class AppUpdateServiceTest : public testing::Test {
  protected:
    // ASSERT in SetUp ends the test before its body runs if the server can't listen or the folder
    // wasn't made.
    void SetUp() override {
        ASSERT_TRUE(server_.listen());
        ASSERT_TRUE(downloads_.isValid());
        // base_ keeps a trailing slash so relative names resolve inside the folder: "Setup.pkg"
        // becomes .../halvikbluetoothmanager/Setup.pkg. Without the slash, QUrl resolution would
        // replace the last segment instead.
        base_ = server_.baseUrl().resolved(QUrl(QStringLiteral("halvikbluetoothmanager/")));
    }

    // An empty downloadsFolder stands for the fixture's temporary folder; every call returns a new
    // service over the same base_ and http_.
    AppUpdateService service(const QString& currentVersion = QStringLiteral("1.0"),
                             const QString& productName = QStringLiteral("HalvikVexUpdaterForMac"),
                             const QString& downloadsFolder = QString()) const {
        return AppUpdateService(base_, http_, currentVersion, productName,
                                downloadsFolder.isEmpty() ? downloads_.path() : downloadsFolder);
    }

    // Replaces the manifest route's response, so a loop can serve a new manifest on each pass.
    void serveManifest(const QByteArray& body, int status = 200) {
        Response response;
        response.status = status;
        response.body = body;
        server_.setRoute(kManifestTarget, response);
    }
    void serveFile(const QByteArray& target, const QByteArray& body, int status = 200) {
        Response response;
        response.status = status;
        response.body = body;
        server_.setRoute(target, response);
    }

    // Passes a default stop token, so no stop is ever requested during the check.
    std::optional<AppSoftwareUpdateInfo> fetch(const AppUpdateService& updates) {
        return async_test::run(updates.fetchAvailableUpdate({}));
    }

    // Builds an offer directly, skipping the manifest, so download tests can feed names and
    // addresses that the check would refuse; the version is fixed at "1.3.5".
    AppSoftwareUpdateInfo offer(const QString& fileName, const QString& relativeURL) const {
        return AppSoftwareUpdateInfo{QStringLiteral("1.3.5"), fileName,
                                     base_.resolved(QUrl(relativeURL))};
    }

    // Everything in the downloads folder, hidden files included.
    QStringList downloadsEntries() const {
        // Hidden and System are included so a leftover dot-file such as a partial download shows
        // up in the comparisons.
        return QDir(downloads_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    QByteArray downloadsFile(const QString& name) const {
        QFile file(QDir(downloads_.path()).filePath(name));
        // A file that can't be opened reads as empty bytes, so a missing file compares equal to
        // "".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void putInDownloads(const QString& name, const QByteArray& bytes) const {
        QFile file(QDir(downloads_.path()).filePath(name));
        // ASSERT inside a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    LoopbackHttpServer server_;
    // Shared so every service built by service() and the hand-built ones use one client.
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    QTemporaryDir downloads_;
    QUrl base_;
};

// One route is reused for all cases, so each case must cost exactly one request; the count check
// below depends on that.
TEST_F(AppUpdateServiceTest, OffersOnlyANewerVersion) {
    struct Case {
        const char* manifest;
        const char* currentVersion;
        std::optional<const char*> offered;
    };
    const Case cases[] = {
        {kVersionAndSuffix, "1.3.4", "1.3.5"},
        {kVersionAndSuffix, "1.3.5", std::nullopt},
        {kVersionAndSuffix, "1.4", std::nullopt},
        {"HalvikVexUpdaterForMac:v1.3:Setup.pkg", "1.3", std::nullopt},
        {"HalvikVexUpdaterForMac:v1.3:Setup.pkg", "1.2.9", "1.3.0"},
        // A build without a version of its own.
        {"HalvikVexUpdaterForMac:0.0.0:Setup.pkg\nHalvikVexUpdaterForMac:1", "0.0.0", "0.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manifest) + " from " + c.currentVersion);
        serveManifest(c.manifest);
        const auto result = fetch(service(QString::fromUtf8(c.currentVersion)));
        // Compared before dereferencing, so a missing offer never reaches *c.offered.
        ASSERT_EQ(result.has_value(), c.offered.has_value());
        if (!result) continue;
        // The offered file is always Setup.pkg from the manifest, resolved against base_.
        EXPECT_EQ(*result,
                  (AppSoftwareUpdateInfo{QString::fromUtf8(*c.offered), QStringLiteral("Setup.pkg"),
                                         base_.resolved(QUrl(QStringLiteral("Setup.pkg")))}));
    }
    // One request per case: no answer is reused between separately built services.
    EXPECT_EQ(server_.requests().size(), std::size(cases));
    EXPECT_EQ(server_.requests().first().target, kManifestTarget);
}

TEST_F(AppUpdateServiceTest, InstallerNameIsEncodedRelativeToTheBase) {
    serveManifest("HalvikVexUpdaterForMac:2.0:My Setup.pkg");
    const auto result = fetch(service());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fileName, u"My Setup.pkg");
    // The space in the manifest's name is sent as %20 and appended to the base's encoded form.
    EXPECT_EQ(result->downloadURL.toString(QUrl::FullyEncoded),
              base_.toString(QUrl::FullyEncoded) + QStringLiteral("My%20Setup.pkg"));

    // The server sees the encoded name, and the file keeps the manifest's name.
    serveFile("/halvikbluetoothmanager/My%20Setup.pkg", "installer bytes");
    // run returns the full path the installer was saved under.
    const QString saved = async_test::run(service().downloadInstaller(*result, {}));
    EXPECT_EQ(QFileInfo(saved).fileName(), u"My Setup.pkg");
    EXPECT_EQ(downloadsFile(QStringLiteral("My Setup.pkg")), "installer bytes");
}

TEST_F(AppUpdateServiceTest, BlankProductNameAsksNothing) {
    serveManifest(kVersionAndSuffix);
    // A product name of only white space ends the check with no offer and without asking the
    // server.
    EXPECT_FALSE(fetch(service(QStringLiteral("0.0.0"), QStringLiteral(" \t"))));
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(AppUpdateServiceTest, ManifestFailuresAreAppUpdateErrors) {
    serveManifest("not here", 404);
    const auto status = async_test::failure<AppUpdateError>(service().fetchAvailableUpdate({}));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, AppUpdateError::serverStatusCode(404));
    EXPECT_EQ(status->description(), u"Software update server error: 404");

    // An empty manifest, a manifest for another product only, and a line for this product with an
    // empty file field all end in updateInfoNotFound.
    for (const QByteArray& body : {QByteArray(), QByteArray("Other:1.0:Other.pkg\n"),
                                   QByteArray("HalvikVexUpdaterForMac:7:\n")}) {
        serveManifest(body);
        const auto missing =
            async_test::failure<AppUpdateError>(service().fetchAvailableUpdate({}));
        ASSERT_TRUE(missing) << body.toStdString();
        EXPECT_EQ(*missing,
                  AppUpdateError::updateInfoNotFound(QStringLiteral("HalvikVexUpdaterForMac")));
        EXPECT_EQ(missing->description(),
                  u"Software update info not found for HalvikVexUpdaterForMac");
    }

    // Without an HTTP status there is no HTTP answer to read.
    const AppUpdateService notHttp(QUrl(QStringLiteral("ftp://127.0.0.1/halvikbluetoothmanager/")),
                                   http_);
    // Built with only a base and client; the ftp base gives invalidServerResponse rather than a
    // transport error.
    const auto invalid = async_test::failure<AppUpdateError>(notHttp.fetchAvailableUpdate({}));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(*invalid, AppUpdateError::invalidServerResponse());
}

TEST_F(AppUpdateServiceTest, AManifestPastTheLimitIsAnInvalidResponse) {
    Response huge;
    // The header alone announces more than the limit while the body is short, so the refusal must
    // come from the header.
    huge.headers = {{"Content-Length", "256000000"}};
    huge.body = kVersionAndSuffix;
    server_.setRoute(kManifestTarget, huge);
    const auto announced = async_test::failure<AppUpdateError>(service().fetchAvailableUpdate({}));
    ASSERT_TRUE(announced);
    EXPECT_EQ(*announced, AppUpdateError::invalidServerResponse());

    // No size header this time: the body is the manifest plus kManifestSizeLimit newlines, longer
    // than the limit only as it streams in.
    serveManifest(QByteArray(kVersionAndSuffix) + QByteArray(kManifestSizeLimit, '\n'));
    const auto streamed = async_test::failure<AppUpdateError>(service().fetchAvailableUpdate({}));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(*streamed, AppUpdateError::invalidServerResponse());
}

// Each name is refused twice, when it arrives in a manifest and when handed straight to
// downloadInstaller, and neither path may write a file or request the installer.
TEST_F(AppUpdateServiceTest, UnsafeInstallerNamesAreRefusedBeforeAnyRequest) {
    const QString names[] = {
        QStringLiteral(".bashrc"),
        QStringLiteral("dir/.profile"),
        QStringLiteral("Setup\u0000.pkg"),
        QStringLiteral("Setup\x1b[2J.pkg"),
        QStringLiteral("Setup\u202Egkp.exe"),  // shows as "Setupexe.pkg"
        QStringLiteral("Setup\u009B2J.pkg"),   // CSI, an escape sequence in one character
        QString(256, u'a'),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        serveManifest("HalvikVexUpdaterForMac:2.0:" + name.toUtf8());
        const auto check = async_test::failure<AppUpdateError>(service().fetchAvailableUpdate({}));
        ASSERT_TRUE(check);
        EXPECT_STREQ(check->caseName(), "refusedInstallerFileName");

        const auto download = async_test::failure<AppUpdateError>(
            service().downloadInstaller(offer(name, QStringLiteral("Setup.pkg")), {}));
        ASSERT_TRUE(download);
        EXPECT_STREQ(download->caseName(), "refusedInstallerFileName");
        EXPECT_TRUE(download->description().startsWith(
            QStringLiteral("Software installer file name is refused: ")));
        // The description must not carry the raw ESC character, so printing a refused name can't
        // drive a terminal.
        EXPECT_FALSE(download->description().contains(QChar(0x1B)));
    }
    EXPECT_EQ(downloadsEntries(), QStringList());
    // Only manifest requests were sent; no refused name reached the server as a download.
    for (const auto& request : server_.requests())
        EXPECT_EQ(request.target, kManifestTarget);
    // The longest name a file system takes is still fine.
    serveFile("/halvikbluetoothmanager/Setup.pkg", "bytes");
    // 255 characters pass while the 256-character name above is refused.
    const QString longest(255, u'a');
    EXPECT_EQ(QFileInfo(async_test::run(service().downloadInstaller(
                            offer(longest, QStringLiteral("Setup.pkg")), {})))
                  .fileName(),
              longest);
}

TEST_F(AppUpdateServiceTest, AnInstallerPastTheLimitIsRefusedAndRemoved) {
    Response huge;
    huge.headers = {
        {"Content-Length", QByteArray::number(AppUpdateService::kInstallerSizeLimit + 1)}};
    huge.body = "the start of something big";
    server_.setRoute("/halvikbluetoothmanager/Setup.pkg", huge);

    const auto error = async_test::failure<AppUpdateError>(service().downloadInstaller(
        offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg")), {}));

    ASSERT_TRUE(error);
    EXPECT_EQ(*error, AppUpdateError::invalidServerResponse());
    // The partial download is removed too, leaving the folder empty.
    EXPECT_EQ(downloadsEntries(), QStringList());
}

TEST_F(AppUpdateServiceTest, AnInstallerAddressLeadingToPlainHttpElsewhereIsRefused) {
    // The file field after the version begins with //, so it resolves against base_ as a
    // network-path reference and takes its http scheme, as the next check shows.
    serveManifest("HalvikVexUpdaterForMac:2.0://updates.example.invalid/Setup.pkg");
    const auto offered = fetch(service());
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->downloadURL.toString(),
              QStringLiteral("http://updates.example.invalid/Setup.pkg"));
    AppSoftwareUpdateInfo direct = *offered;
    // The second offer carries the full address in fileName as well, to show that neither form is
    // downloaded.
    direct.fileName = QStringLiteral("http://updates.example.invalid/Setup.pkg");
    for (const AppSoftwareUpdateInfo& offer : {*offered, direct}) {
        SCOPED_TRACE(offer.fileName.toStdString());
        const auto error =
            async_test::failure<NetworkError>(service().downloadInstaller(offer, {}));
        ASSERT_TRUE(error);
        // Both end in the client's NetworkError with InsecureRedirectError, not an AppUpdateError.
        EXPECT_EQ(error->code(), QNetworkReply::InsecureRedirectError);
    }
    EXPECT_EQ(downloadsEntries(), QStringList());
}

TEST_F(AppUpdateServiceTest, TransportErrorsPassUnchanged) {
    quint16 closedPort = 0;
    {
        // A server that listens and is then destroyed leaves a port that nothing answers on,
        // giving a real refused connection.
        LoopbackHttpServer gone;
        ASSERT_TRUE(gone.listen());
        closedPort = gone.port();
    }
    QUrl unreachable = base_;
    unreachable.setPort(closedPort);
    const AppUpdateService updates(unreachable, http_);
    const auto refused = async_test::failure<NetworkError>(updates.fetchAvailableUpdate({}));
    ASSERT_TRUE(refused);
    // The client's error reaches the caller unwrapped.
    EXPECT_EQ(refused->code(), QNetworkReply::ConnectionRefusedError);
}

// The check's caller tells a stop apart from a failure by the client's cancelled error.
TEST_F(AppUpdateServiceTest, StopWhileTheManifestIsInFlightIsTheClientsCancellation) {
    Response held;
    // hold keeps the request unanswered, so the stop lands while the manifest is in flight.
    held.hold = true;
    server_.setRoute(kManifestTarget, held);
    std::stop_source stop;
    const AppUpdateService updates = service();
    async_test::Pending<std::optional<AppSoftwareUpdateInfo>> pending(
        updates.fetchAvailableUpdate(stop.get_token()));
    // Waits until the server has seen the request; stopping earlier would test a stop before
    // sending instead.
    async_test::spinUntil([&] { return !server_.requests().isEmpty(); });
    ASSERT_FALSE(pending.done());

    stop.request_stop();
    try {
        pending.get();
        ADD_FAILURE() << "the check finished despite the stop";
    } catch (const NetworkError& error) {
        EXPECT_TRUE(error.isCancelled()) << error.caseName();
    }
}

// Setup.pkg and Setup (1).pkg are taken, so the first free number is 2.
TEST_F(AppUpdateServiceTest, InstallerNeverReplacesAFileInTheDownloadsFolder) {
    putInDownloads(QStringLiteral("Setup.pkg"), "older one");
    putInDownloads(QStringLiteral("Setup (1).pkg"), "another one");
    serveFile("/halvikbluetoothmanager/Setup.pkg", "the new installer");

    const QString saved = async_test::run(service().downloadInstaller(
        offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg")), {}));

    EXPECT_EQ(saved, QDir(downloads_.path()).filePath(QStringLiteral("Setup (2).pkg")));
    EXPECT_EQ(downloadsFile(QStringLiteral("Setup (2).pkg")), "the new installer");
    EXPECT_EQ(downloadsFile(QStringLiteral("Setup.pkg")), "older one");
    EXPECT_EQ(downloadsFile(QStringLiteral("Setup (1).pkg")), "another one");
    // No temporary file stays behind.
    EXPECT_EQ(downloadsEntries(),
              (QStringList{QStringLiteral("Setup (1).pkg"), QStringLiteral("Setup (2).pkg"),
                           QStringLiteral("Setup.pkg")}));
}

// Three missing levels under the temporary folder are created before saving.
TEST_F(AppUpdateServiceTest, DownloadsFolderIsCreatedWithItsParents) {
    const QString nested = QDir(downloads_.path()).filePath(QStringLiteral("home/me/Downloads"));
    serveFile("/halvikbluetoothmanager/Setup.pkg", "bytes");
    const AppUpdateService updates =
        service(QStringLiteral("1.0"), QStringLiteral("HalvikVexUpdaterForMac"), nested);

    const QString saved = async_test::run(updates.downloadInstaller(
        offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg")), {}));
    EXPECT_EQ(saved, QDir(nested).filePath(QStringLiteral("Setup.pkg")));
    EXPECT_TRUE(QFileInfo(saved).isFile());
}

// "../x" keeps only its last component, so the file lands as x inside the folder.
TEST_F(AppUpdateServiceTest, FileFieldNeverLeavesTheDownloadsFolder) {
    serveFile("/halvikbluetoothmanager/x", "x bytes");
    const QString saved = async_test::run(
        service().downloadInstaller(offer(QStringLiteral("../x"), QStringLiteral("x")), {}));
    EXPECT_EQ(saved, QDir(downloads_.path()).filePath(QStringLiteral("x")));
    EXPECT_EQ(downloadsEntries(), QStringList{QStringLiteral("x")});

    serveFile("/halvikbluetoothmanager/", "index");
    const auto empty = async_test::failure<AppUpdateError>(
        service().downloadInstaller(offer(QStringLiteral(".."), QStringLiteral("./")), {}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, AppUpdateError::emptyInstallerFileName());
    EXPECT_EQ(downloadsEntries(), QStringList{QStringLiteral("x")});
}

// A 404, a non-HTTP address and a stop in mid-download each leave the downloads folder empty.
TEST_F(AppUpdateServiceTest, FailedDownloadsLeaveNothingBehind) {
    serveFile("/halvikbluetoothmanager/Setup.pkg", "Not Found", 404);
    const auto status = async_test::failure<AppUpdateError>(service().downloadInstaller(
        offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg")), {}));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, AppUpdateError::serverStatusCode(404));
    EXPECT_EQ(downloadsEntries(), QStringList());

    AppSoftwareUpdateInfo notHttp = offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg"));
    notHttp.downloadURL = QUrl(QStringLiteral("ftp://127.0.0.1/Setup.pkg"));
    const auto invalid =
        async_test::failure<AppUpdateError>(service().downloadInstaller(notHttp, {}));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(*invalid, AppUpdateError::invalidServerResponse());
    EXPECT_EQ(downloadsEntries(), QStringList());

    Response held;
    held.hold = true;
    server_.setRoute("/halvikbluetoothmanager/Setup.pkg", held);
    std::stop_source stop;
    const AppUpdateService updates = service();
    // Requests accumulate across this test, so the wait below compares against the count before
    // this download.
    const qsizetype requestsBefore = server_.requests().size();
    async_test::Pending<QString> pending(updates.downloadInstaller(
        offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg")), stop.get_token()));
    async_test::spinUntil([&] { return server_.requests().size() > requestsBefore; });
    stop.request_stop();
    try {
        pending.get();
        ADD_FAILURE() << "the download finished despite the stop";
    } catch (const NetworkError& error) {
        EXPECT_TRUE(error.isCancelled()) << error.caseName();
    }
    EXPECT_EQ(downloadsEntries(), QStringList());
}

TEST_F(AppUpdateServiceTest, DownloadsFolderThatCannotBeMadeIsAFileSystemError) {
    // A plain file named "file" makes "file/Downloads" impossible to create.
    putInDownloads(QStringLiteral("file"), "");
    const QString impossible = QDir(downloads_.path()).filePath(QStringLiteral("file/Downloads"));
    const AppUpdateService updates =
        service(QStringLiteral("1.0"), QStringLiteral("HalvikVexUpdaterForMac"), impossible);
    const auto error = async_test::failure<FileSystemError>(updates.downloadInstaller(
        offer(QStringLiteral("Setup.pkg"), QStringLiteral("Setup.pkg")), {}));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->caseName(), "create");
    // The folder is made before any request, so the failure costs no server traffic.
    EXPECT_TRUE(server_.requests().isEmpty());
}

}  // namespace
