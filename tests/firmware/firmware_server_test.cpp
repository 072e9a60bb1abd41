#include "firmware/firmware_server.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

#include "tests/support/qt_printers.h"

namespace {

// Sets HALVIK_UPDATER_SERVER for one test and restores the process's value afterwards.
class ServerOverride {
  public:
    explicit ServerOverride(std::optional<QByteArray> value)
        : saved_(qEnvironmentVariableIsSet(kServerOverrideVariable)
                     ? std::optional(qgetenv(kServerOverrideVariable))
                     : std::nullopt) {
        set(value);
    }
    ~ServerOverride() { set(saved_); }
    ServerOverride(const ServerOverride&) = delete;
    ServerOverride& operator=(const ServerOverride&) = delete;

  private:
    static void set(const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(kServerOverrideVariable, *value);
        } else {
            qunsetenv(kServerOverrideVariable);
        }
    }
    std::optional<QByteArray> saved_;
};

TEST(FirmwareServerTest, TimeZoneChoosesTheServer) {
    struct Case {
        const char* zone;
        const QUrl& server;
    };
    const QUrl& china = chinaFirmwareServerBaseURL();
    const QUrl& global = globalFirmwareServerBaseURL();
    const Case cases[] = {
        {"Asia/Shanghai", china},  {"Asia/Hong_Kong", china},
        {"Asia/Macau", china},     {"ASIA/SHANGHAI", china},
        {"Asia/Taipei", global},   {"Asia/Macao", global},
        {"Europe/London", global}, {"", global},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(firmwareServerBaseURLForTimeZone(c.zone), c.server);
    }
}

TEST(FirmwareServerTest, BuiltInServersAreHttpsUnderTheBasePath) {
    for (const QUrl& base : {globalFirmwareServerBaseURL(), chinaFirmwareServerBaseURL()}) {
        SCOPED_TRACE(base.toString().toStdString());
        EXPECT_TRUE(base.isValid());
        EXPECT_EQ(base.scheme(), QStringLiteral("https"));
        EXPECT_FALSE(base.host().isEmpty());
        // The trailing slash makes "Firmware" resolve inside the base path.
        EXPECT_EQ(base.resolved(QUrl(QStringLiteral("Firmware"))).path(),
                  QStringLiteral("/halvikbluetoothmanager/Firmware"));
    }
    EXPECT_NE(globalFirmwareServerBaseURL().host(), chinaFirmwareServerBaseURL().host());
}

TEST(FirmwareServerTest, OverrideAcceptsServersOnly) {
    struct Case {
        const char* value;
        const char* base;
    };
    const Case cases[] = {
        {"https://mirror.example.com", "https://mirror.example.com/halvikbluetoothmanager/"},
        {"https://mirror.example.com:8443/",
         "https://mirror.example.com:8443/halvikbluetoothmanager/"},
        {"HTTPS://Mirror.Example.COM", "https://mirror.example.com/halvikbluetoothmanager/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/halvikbluetoothmanager/"},
        {"http://127.45.6.7/", "http://127.45.6.7/halvikbluetoothmanager/"},
        {"http://localhost:9000", "http://localhost:9000/halvikbluetoothmanager/"},
        {"http://[::1]:9000/", "http://[::1]:9000/halvikbluetoothmanager/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = parseServerOverride(QString::fromUtf8(c.value));
        ASSERT_TRUE(std::holds_alternative<QUrl>(parsed))
            << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(std::get<QUrl>(parsed), QUrl(QString::fromUtf8(c.base)));
    }
}

TEST(FirmwareServerTest, OverrideRefusesWithTheReason) {
    struct Case {
        const char* value;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"http://mirror.example.com",
         "plain http is only allowed for a loopback host; use https for mirror.example.com"},
        {"http://10.0.0.1:8080", "use https for 10.0.0.1"},
        {"http://localhost.example.com", "use https for localhost.example.com"},
        {"ftp://mirror.example.com", "unsupported scheme ftp"},
        {"mirror.example.com", "has no scheme"},
        {"https://", "names no host"},
        {"https://user:secret@mirror.example.com", "must not carry a user name or password"},
        {"https://mirror.example.com/?key=1", "must not carry a query or a fragment"},
        {"https://mirror.example.com/#top", "must not carry a query or a fragment"},
        {"https://mirror.example.com/halvikbluetoothmanager/", "not the path"},
        {"https://mirror.example.com:99999", "is not a valid URL"},
        // White space shown where it is, escaped when it is not a plain space.
        {"https://mirror example.com\n", "\"https://mirror example.com\\n\" contains white space"},
        {" https://mirror.example.com", "\" https://mirror.example.com\" contains white space"},
        {"https://mirror.example.com\t", "\"https://mirror.example.com\\t\" contains white space"},
        {"https://mirror.example.com\x1b[2J",
         "\"https://mirror.example.com\\x1B[2J\" is not a valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = parseServerOverride(QString::fromUtf8(c.value));
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        const QString& problem = std::get<QString>(parsed);
        EXPECT_TRUE(problem.startsWith(QLatin1String("HALVIK_UPDATER_SERVER: ")))
            << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.reasonPart))) << problem.toStdString();
        EXPECT_FALSE(problem.contains(u'\n')) << problem.toStdString();
    }
}

TEST(FirmwareServerTest, EnvironmentOverridesTheTimeZoneWhenUsable) {
    const QUrl shanghai = firmwareServerBaseURLForTimeZone("Asia/Shanghai");
    {
        const ServerOverride unset(std::nullopt);
        EXPECT_EQ(serverOverrideProblem(), std::nullopt);
        EXPECT_EQ(firmwareServerBaseURL("Asia/Shanghai"), shanghai);
    }
    {
        const ServerOverride empty(QByteArray(""));
        EXPECT_EQ(serverOverrideProblem(), std::nullopt);
        EXPECT_EQ(firmwareServerBaseURL("Asia/Shanghai"), shanghai);
    }
    {
        const ServerOverride mirror(QByteArray("https://mirror.example.com:8443"));
        EXPECT_EQ(serverOverrideProblem(), std::nullopt);
        const QUrl expected(
            QStringLiteral("https://mirror.example.com:8443/halvikbluetoothmanager/"));
        EXPECT_EQ(firmwareServerBaseURL("Asia/Shanghai"), expected);
        EXPECT_EQ(firmwareServerBaseURL(), expected);
    }
    {
        // Entry points refuse to start on the problem; a service built anyway gets the
        // time zone's server, never the refused one.
        const ServerOverride refused(QByteArray("http://mirror.example.com"));
        const std::optional<QString> problem = serverOverrideProblem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(*problem,
                  QStringLiteral("HALVIK_UPDATER_SERVER: plain http is only allowed for a "
                                 "loopback host; use https for mirror.example.com"));
        EXPECT_EQ(firmwareServerBaseURL("Asia/Shanghai"), shanghai);
    }
}

}  // namespace
