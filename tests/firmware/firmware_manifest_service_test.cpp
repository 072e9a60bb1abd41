#include "firmware/firmware_manifest_service.h"
#include "firmware/manifest_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>

#include "firmware/http_client.h"
#include "firmware/network_error.h"
#include "services/firmware_update_workflow_error.h"
#include "sim/loopback_http_server.h"
#include "tests/support/async_test_support.h"
#include "tests/support/qt_printers.h"

static void PrintTo(const FirmwareFilePacket& packet, std::ostream* out) {
    *out << "(" << packet.language.toStdString() << ", " << packet.fileName.toStdString() << ", "
         << packet.version.toStdString() << ")";
}

namespace {

const QUrl kManifestURL(QStringLiteral("https://firmware.test/halvikbluetoothmanager/Firmware"));
const QUrl kBaseURL(QStringLiteral("https://firmware.test/halvikbluetoothmanager/"));

FirmwareUpdateInfo parse(const QByteArray& manifest, const QString& product) {
    return FirmwareManifestService::parseManifest(manifest, product, kManifestURL, kBaseURL);
}

FirmwareFilePacket packet(const char* language, const char* fileName, const char* version) {
    return {QString::fromUtf8(language), QString::fromUtf8(fileName), QString::fromUtf8(version)};
}

FirmwareUpdateInfo notFound() {
    FirmwareUpdateInfo info;
    info.manifestURL = kManifestURL;
    info.downloadBaseURL = kBaseURL;
    return info;
}

const QByteArray kExample =
    "VX-E:V1.2.0:English:VX-E_V1.2.0_EN.img\n"
    "VX-E : V1.2.0 : French : VX-E_V1.2.0_FR.img\n"
    "VX-E:3\n"
    "VX-F:1.0.4:VX-F_v1.0.4.img\n"
    "VX-G:2.1\n";

TEST(ManifestParseTest, WorkedExample) {
    FirmwareUpdateInfo vxe;
    vxe.version = QStringLiteral("1.2.0.3");
    vxe.fileName = QStringLiteral("VX-E_V1.2.0_EN.img");
    vxe.manifestURL = kManifestURL;
    vxe.downloadBaseURL = kBaseURL;
    vxe.hasDifferentFiles = true;
    vxe.languagePackets = {packet("English", "VX-E_V1.2.0_EN.img", "1.2.0.3"),
                           packet("French", "VX-E_V1.2.0_FR.img", "1.2.0.3")};
    vxe.isFoundOnServer = true;
    EXPECT_EQ(parse(kExample, QStringLiteral("VX-E")), vxe);

    FirmwareUpdateInfo vxf;
    vxf.version = QStringLiteral("1.0.4");
    vxf.fileName = QStringLiteral("VX-F_v1.0.4.img");
    vxf.manifestURL = kManifestURL;
    vxf.downloadBaseURL = kBaseURL;
    vxf.languagePackets = {packet("Unified", "VX-F_v1.0.4.img", "1.0.4")};
    vxf.isFoundOnServer = true;
    EXPECT_EQ(parse(kExample, QStringLiteral("vx-f ")), vxf);

    // A suffix line alone does not list a product.
    EXPECT_EQ(parse(kExample, QStringLiteral("VX-G")), notFound());
    EXPECT_EQ(parse(kExample, QStringLiteral("VX-H")), notFound());
    EXPECT_EQ(parse(QByteArray(), QStringLiteral("VX-E")), notFound());
}

TEST(ManifestParseTest, EveryLineBreakSeparatesLines) {
    const FirmwareUpdateInfo expected = parse(kExample, QStringLiteral("VX-E"));
    const char* breaks[] = {"\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029", "\n\n\r\n"};
    for (const char* lineBreak : breaks) {
        SCOPED_TRACE(QByteArray(lineBreak).toHex().toStdString());
        QByteArray manifest = kExample;
        manifest.replace("\n", lineBreak);
        EXPECT_EQ(parse(manifest, QStringLiteral("VX-E")), expected);
    }
    // Without a final line break, the last line still counts.
    EXPECT_EQ(parse(kExample.chopped(1), QStringLiteral("VX-E")), expected);
}

// What a network may put in a manifest's place, and what still is a manifest.
TEST(ManifestTextTest, TellsAManifestFromAPageInItsPlace) {
    struct Case {
        const char* name;
        QByteArray body;
        bool manifest;
    };
    const Case cases[] = {
        {"the worked example", kExample, true},
        {"empty: a manifest that lists nothing", "", true},
        {"blank lines only", "\r\n \n", true},
        {"a byte order mark before the lines", "\xEF\xBB\xBFVX-E:1.0:a.img\n", true},
        {"only another product's suffix line", "VX-G:2.1\n", true},
        {"a sign-in page", "<!DOCTYPE html><html><a href=\"http://portal/\">Sign in</a></html>",
         false},
        {"markup after white space and a byte order mark", "\xEF\xBB\xBF \n<html>", false},
        {"text without a field separator", "Please sign in to continue\n", false},
        {"lines without a name", ":1.0:a.img\n:x\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isManifestText(decodeManifestText(c.body)), c.manifest);
    }
    EXPECT_TRUE(endsInsideLine("VX-E:1.0:a.i"));
    EXPECT_FALSE(endsInsideLine("VX-E:1.0:a.img\r\n"));
    EXPECT_FALSE(endsInsideLine("VX-E:1.0:a.img\r"));
    EXPECT_FALSE(endsInsideLine(""));
}

// The packets and versions one product's lines give; `packets` empty means not found.
struct LineCase {
    const char* name;
    QByteArray manifest;
    const char* product;
    QList<FirmwareFilePacket> packets;
};

TEST(ManifestParseTest, LineRules) {
    const LineCase cases[] = {
        {"product matched ignoring case and white space on both sides",
         "\t vx-e \t: 1.0 : a.img \n",
         "  VX-E\n",
         {packet("Unified", "a.img", "1.0")}},
        {"no prefix match", "VX-E2:1.0:a.img\n", "VX-E", {}},
        {"a product name with a colon never matches", "VX:E:1.0:a.img\n", "VX:E", {}},
        {"a single field is skipped",
         "VX-E\nVX-E:1.0:a.img\n",
         "VX-E",
         {packet("Unified", "a.img", "1.0")}},
        {"an empty third field makes a suffix line", "VX-E:1.0:\n", "VX-E", {}},
        {"an empty fourth field makes a unified packet",
         "VX-E:1.0:English:\n",
         "VX-E",
         {packet("Unified", "English", "1.0")}},
        {"fields after the fourth are ignored",
         "VX-E:1.0:English:a.img:extra\n",
         "VX-E",
         {packet("English", "a.img", "1.0")}},
        {"every leading v goes, in either case",
         "VX-E:vV1.2:a.img\nVX-E:v:b.img\n",
         "VX-E",
         {packet("Unified", "a.img", "1.2"), packet("Unified", "b.img", "")}},
        {"a v after the start stays",
         "VX-E:1.v2:a.img\n",
         "VX-E",
         {packet("Unified", "a.img", "1.v2")}},
        {"an empty version field is kept",
         "VX-E::a.img\n",
         "VX-E",
         {packet("Unified", "a.img", "")}},
        {"the suffix keeps its v and applies to earlier packets",
         "VX-E:1.0:a.img\nVX-E:v3\n",
         "VX-E",
         {packet("Unified", "a.img", "1.0.v3")}},
        {"the later suffix wins",
         "VX-E:7\nVX-E:1.0:a.img\nVX-E:8:\n",
         "VX-E",
         {packet("Unified", "a.img", "1.0.8")}},
        {"an empty suffix clears an earlier one",
         "VX-E:7\nVX-E:1.0:a.img\nVX-E: \n",
         "VX-E",
         {packet("Unified", "a.img", "1.0")}},
        {"another product's suffix does not apply",
         "VX-F:7\nVX-E:1.0:a.img\n",
         "VX-E",
         {packet("Unified", "a.img", "1.0")}},
        {"manifest order is kept",
         "VX-E:2.0:German:g.img\nVX-F:1.0:f.img\nVX-E:2.0:Dutch:d.img\n",
         "VX-E",
         {packet("German", "g.img", "2.0"), packet("Dutch", "d.img", "2.0")}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FirmwareUpdateInfo info = parse(c.manifest, QString::fromUtf8(c.product));
        EXPECT_EQ(info.languagePackets, c.packets);
        EXPECT_EQ(info.isFoundOnServer, !c.packets.isEmpty());
        if (c.packets.isEmpty()) {
            EXPECT_EQ(info, notFound());
        } else {
            EXPECT_EQ(info.version, c.packets.first().version);
            EXPECT_EQ(info.fileName, c.packets.first().fileName);
        }
    }
}

TEST(ManifestParseTest, DifferentFilesComparedExactly) {
    struct Case {
        QByteArray manifest;
        bool different;
    };
    const Case cases[] = {
        {"VX-E:1.0:English:a.img\nVX-E:1.0:French:a.img\n", false},
        {"VX-E:1.0:English:a.img\nVX-E:1.0:French:A.img\n", true},
        {"VX-E:1.0:English:a.img\nVX-E:1.0:a.img\nVX-E:1.0:French:b.img\n", true},
        {"VX-E:1.0:a.img\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest.toStdString());
        EXPECT_EQ(parse(c.manifest, QStringLiteral("VX-E")).hasDifferentFiles, c.different);
    }
}

TEST(ManifestParseTest, BodiesThatAreNotUtf8AreReadAsLatin1) {
    struct Case {
        const char* name;
        QByteArray manifest;
        const char* language;
    };
    const Case cases[] = {
        {"valid UTF-8",
         "VX-E:1.0:Fran\xC3\xA7"
         "ais:f.img\n",
         "Français"},
        {"a Latin-1 byte",
         "VX-E:1.0:Fran\xE7"
         "ais:f.img\n",
         "Français"},
        {"a UTF-8 sequence cut off at the end",
         "VX-E:1.0:Fran\xC3\xA7"
         "ais:f.img\n\xC3",
         "FranÃ§ais"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FirmwareUpdateInfo info = parse(c.manifest, QStringLiteral("VX-E"));
        ASSERT_EQ(info.languagePackets.size(), 1);
        EXPECT_EQ(info.languagePackets.first().language, QString::fromUtf8(c.language));
    }
}

// The manifest service against a real HTTP server on loopback.
class ManifestFetchTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.listen()); }

    QUrl base() const {
        return server_.baseUrl().resolved(QUrl(QStringLiteral("halvikbluetoothmanager/")));
    }
    FirmwareManifestService service() const {
        return FirmwareManifestService(base(), QStringLiteral("Firmware"), http_);
    }
    void serveManifest(int status, QByteArray body = kExample) {
        LoopbackHttpServer::Response response;
        response.status = status;
        response.body = std::move(body);
        server_.setRoute("/halvikbluetoothmanager/Firmware", std::move(response));
    }

    LoopbackHttpServer server_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
};

TEST_F(ManifestFetchTest, ReadsTheManifestUnderTheBasePath) {
    serveManifest(200);
    const FirmwareUpdateInfo info =
        async_test::run(service().fetchUpdateInfo(QStringLiteral("VX-E"), {}));

    FirmwareUpdateInfo expected = FirmwareManifestService::parseManifest(
        kExample, QStringLiteral("VX-E"), base().resolved(QUrl(QStringLiteral("Firmware"))),
        base());
    EXPECT_EQ(info, expected);
    EXPECT_TRUE(info.isFoundOnServer);
    EXPECT_EQ(info.manifestURL.toString(), base().toString() + QStringLiteral("Firmware"));
    EXPECT_EQ(info.downloadBaseURL, base());

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_EQ(requests[0].target, QByteArray("/halvikbluetoothmanager/Firmware"));
}

TEST_F(ManifestFetchTest, StatusOutsideSuccessIsAServerError) {
    for (const int status : {404, 300, 500, 503}) {
        SCOPED_TRACE(status);
        serveManifest(status);
        const auto error = async_test::failure<FirmwareUpdateWorkflowError>(
            service().fetchUpdateInfo(QStringLiteral("VX-F"), {}));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, FirmwareUpdateWorkflowError::serverStatusCode(status));
        EXPECT_EQ(error->description(), QStringLiteral("Server error: %1").arg(status));
    }
    // Any 2xx status carries the manifest.
    for (const int status : {201, 299}) {
        SCOPED_TRACE(status);
        serveManifest(status);
        const FirmwareUpdateInfo info =
            async_test::run(service().fetchUpdateInfo(QStringLiteral("VX-F"), {}));
        EXPECT_EQ(info.version, QStringLiteral("1.0.4"));
    }
}

// A manifest is a few KB; an endless or huge answer must not fill memory.
TEST_F(ManifestFetchTest, AnAnswerPastTheManifestLimitIsAnInvalidResponse) {
    const QByteArray line = "VX-E:1.0:VX-E.img\n";
    QByteArray atLimit = line.repeated(kManifestSizeLimit / line.size());
    atLimit += QByteArray(kManifestSizeLimit - atLimit.size(), '\n');
    LoopbackHttpServer::Response announced;
    announced.headers = {{"Content-Length", "100000000000"}};
    announced.body = line;
    LoopbackHttpServer::Response endless;  // the server never says how much comes
    endless.headers = {{"Transfer-Encoding", "chunked"}};
    const QByteArray chunk(64 * 1024, '\n');
    for (int i = 0; i < 40; ++i)
        endless.body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    endless.body += "0\r\n\r\n";
    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
    };
    const Case refused[] = {{"announced", announced}, {"streamed", endless}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        server_.setRoute("/halvikbluetoothmanager/Firmware", c.response);
        const auto error = async_test::failure<FirmwareUpdateWorkflowError>(
            service().fetchUpdateInfo(QStringLiteral("VX-E"), {}));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, FirmwareUpdateWorkflowError::invalidServerResponse());
    }
    serveManifest(200, atLimit);
    EXPECT_TRUE(
        async_test::run(service().fetchUpdateInfo(QStringLiteral("VX-E"), {})).isFoundOnServer);
}

TEST_F(ManifestFetchTest, ProductMissingFromTheManifestIsNoError) {
    serveManifest(200, "VX-F:1.0:a.img\r\nVX-E:2\r\n");
    const FirmwareUpdateInfo info =
        async_test::run(service().fetchUpdateInfo(QStringLiteral("VX-E"), {}));
    EXPECT_FALSE(info.isFoundOnServer);
    EXPECT_EQ(info.version, QStringLiteral("0.0"));
}

TEST_F(ManifestFetchTest, UnresolvableManifestUrlIsAnInvalidResponseBeforeAnyRequest) {
    // No client at all: the failure must come before the request.
    const FirmwareManifestService service(QUrl(), QStringLiteral("Firmware"), nullptr);
    const auto error = async_test::failure<FirmwareUpdateWorkflowError>(
        service.fetchUpdateInfo(QStringLiteral("VX-E"), {}));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, FirmwareUpdateWorkflowError::invalidServerResponse());
}

TEST_F(ManifestFetchTest, AnswerWithoutHttpStatusIsAnInvalidResponse) {
    const FirmwareManifestService files(QUrl(QStringLiteral("file:///nonexistent/base/")),
                                        QStringLiteral("Firmware"), http_);
    const auto error = async_test::failure<FirmwareUpdateWorkflowError>(
        files.fetchUpdateInfo(QStringLiteral("VX-E"), {}));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, FirmwareUpdateWorkflowError::invalidServerResponse());
}

TEST_F(ManifestFetchTest, TransportFailurePassesUnchanged) {
    auto closed = std::make_unique<LoopbackHttpServer>();
    ASSERT_TRUE(closed->listen());
    const QUrl gone = closed->baseUrl().resolved(QUrl(QStringLiteral("halvikbluetoothmanager/")));
    // The port refuses connections once its server has ended.
    closed.reset();
    const FirmwareManifestService service(gone, QStringLiteral("Firmware"), http_);
    const auto error =
        async_test::failure<NetworkError>(service.fetchUpdateInfo(QStringLiteral("VX-E"), {}));
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isCancelled());
    EXPECT_EQ(error->code(), QNetworkReply::ConnectionRefusedError);
}

TEST_F(ManifestFetchTest, StopWhileTheRequestIsInFlightCancels) {
    LoopbackHttpServer::Response held;
    held.hold = true;
    server_.setRoute("/halvikbluetoothmanager/Firmware", held);

    std::stop_source stop;
    async_test::Pending<FirmwareUpdateInfo> fetch(
        service().fetchUpdateInfo(QStringLiteral("VX-E"), stop.get_token()));
    async_test::spinUntil([&] { return !server_.requests().isEmpty(); });
    EXPECT_FALSE(fetch.done());
    stop.request_stop();

    try {
        fetch.get();
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const NetworkError& error) {
        EXPECT_TRUE(error.isCancelled());
    }
}

}  // namespace
