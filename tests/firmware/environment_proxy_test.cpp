// The proxy of a request from the environment, as curl reads it.
#include "firmware/environment_proxy.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

namespace {

// "direct", "http host:port user password", "socks5 host:port" or "refused".
std::string shown(const std::variant<QNetworkProxy, QString>& result) {
    // A QString result is a refusal; its message isn't compared, only the fact that it was
    // refused.
    if (std::holds_alternative<QString>(result)) return "refused";
    const QNetworkProxy& proxy = std::get<QNetworkProxy>(result);
    if (proxy.type() == QNetworkProxy::NoProxy) return "direct";
    std::string text = proxy.type() == QNetworkProxy::HttpProxy ? "http " : "socks5 ";
    text += (proxy.hostName() + u':' + QString::number(proxy.port())).toStdString();
    if (!proxy.user().isEmpty()) text += " " + proxy.user().toStdString();
    if (!proxy.password().isEmpty()) text += " " + proxy.password().toStdString();
    // A SOCKS5 proxy without the host name lookup capability means the client resolves names
    // itself, which is what a plain socks5 scheme gives; socks5h keeps lookup at the proxy.
    if (proxy.type() == QNetworkProxy::Socks5Proxy &&
        !(proxy.capabilities() & QNetworkProxy::HostNameLookupCapability)) {
        text += " (names looked up here)";
    }
    return text;
}

TEST(EnvironmentProxyTest, ChoosesTheProxyAsCurlDoes) {
    struct Case {
        const char* name;
        ProxyEnvironment env;
        const char* url;
        std::string expected;
    };
    // Fields follow ProxyEnvironment's order: http, https, all, then no_proxy.
    const auto env = [](const char* http, const char* https, const char* all, const char* no) {
        return ProxyEnvironment{QString::fromUtf8(http), QString::fromUtf8(https),
                                QString::fromUtf8(all), QString::fromUtf8(no)};
    };
    const char* fw = "https://fw.halvik.test/halvikbluetoothmanager/Firmware";
    const Case cases[] = {
        {"nothing set", env("", "", "", ""), fw, "direct"},
        {"https_proxy for https", env("", "http://p:3128", "", ""), fw, "http p:3128"},
        {"http_proxy is not for https", env("http://p:3128", "", "", ""), fw, "direct"},
        {"http_proxy for http", env("http://p:3128", "", "", ""), "http://127.0.0.1:8080/x",
         "http p:3128"},
        {"without a scheme: http", env("", "127.0.0.1:3128", "", ""), fw, "http 127.0.0.1:3128"},
        {"without a port: 1080", env("", "p", "", ""), fw, "http p:1080"},
        {"all_proxy when the scheme has none", env("", "", "p:3128", ""), fw, "http p:3128"},
        {"the scheme's own first", env("", "a:1", "b:2", ""), fw, "http a:1"},
        {"credentials, decoded", env("", "http://us%40r:p%3Ass@p:3128", "", ""), fw,
         "http p:3128 us@r p:ss"},
        {"socks5h: the proxy looks names up", env("", "socks5h://p:9050", "", ""), fw,
         "socks5 p:9050"},
        {"socks5: names looked up here", env("", "socks5://p:9050", "", ""), fw,
         "socks5 p:9050 (names looked up here)"},
        {"an https proxy is refused, not bypassed", env("", "https://p:3129", "", ""), fw,
         "refused"},
        {"a proxy without a host", env("", "http://:3128", "", ""), fw, "refused"},
        {"not for other schemes", env("", "", "p:3128", ""), "ftp://fw.halvik.test/x", "direct"},
        {"no_proxy exact", env("", "p:1", "", "fw.halvik.test"), fw, "direct"},
        {"no_proxy parent domain", env("", "p:1", "", "halvik.test"), fw, "direct"},
        {"no_proxy leading dot", env("", "p:1", "", ".halvik.test"), fw, "direct"},
        {"no_proxy is no substring match", env("", "p:1", "", "vik.test"), fw, "http p:1"},
        {"no_proxy names ignore case and a trailing dot", env("", "p:1", "", "HALVIK.Test."),
         "https://fw.halvik.test./x", "direct"},
        {"no_proxy *", env("", "p:1", "", "*"), fw, "direct"},
        {"no_proxy list with spaces", env("", "p:1", "", "a.test, halvik.test"), fw, "direct"},
        {"no_proxy other names", env("", "p:1", "", "a.test,b.test"), fw, "http p:1"},
        {"no_proxy with the request's port", env("", "p:1", "", "fw.halvik.test:443"), fw,
         "direct"},
        {"no_proxy with another port", env("", "p:1", "", "fw.halvik.test:8443"), fw, "http p:1"},
        {"no_proxy IPv4 address", env("", "p:1", "", "127.0.0.1"), "https://127.0.0.1:8443/x",
         "direct"},
        {"no_proxy IPv4 network", env("", "p:1", "", "127.0.0.0/8"), "https://127.0.0.2/x",
         "direct"},
        {"no_proxy network elsewhere", env("", "p:1", "", "10.0.0.0/8"), "https://127.0.0.2/x",
         "http p:1"},
        {"no_proxy IPv6 address", env("", "p:1", "", "::1"), "https://[::1]:8443/x", "direct"},
        {"no_proxy IPv6 in brackets with a port", env("", "p:1", "", "[::1]:8443"),
         "https://[::1]:8443/x", "direct"},
        {"no_proxy IPv6 network", env("", "p:1", "", "fd00::/8"), "https://[fd12::1]/x", "direct"},
        {"no_proxy names do not match addresses", env("", "p:1", "", "localhost"),
         "https://127.0.0.1/x", "http p:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its URL from UTF-8 and compares only the text that shown makes of the
        // result.
        EXPECT_EQ(shown(proxyForUrl(QUrl(QString::fromUtf8(c.url)), c.env)), c.expected);
    }
}

TEST(EnvironmentProxyTest, ReadsTheVariablesCurlReads) {
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    // Keeps the caller's values so they can be restored. An empty saved value ends up unset,
    // whether it was unset or set to empty before.
    QMap<QByteArray, QByteArray> saved;
    for (const char* name : names) {
        saved.insert(name, qgetenv(name));
        qunsetenv(name);
    }
    qputenv("HTTP_PROXY", "http://cgi:1");  // a request header under CGI: never read
    qputenv("HTTPS_PROXY", "https-upper:2");
    qputenv("ALL_PROXY", "all-upper:3");
    qputenv("NO_PROXY", "a.test");
    // With only the uppercase names set, https, all and no_proxy come from them, and HTTP_PROXY is
    // still ignored.
    ProxyEnvironment env = ProxyEnvironment::fromProcess();
    EXPECT_EQ(env.httpProxy, QString());
    EXPECT_EQ(env.httpsProxy, QStringLiteral("https-upper:2"));
    EXPECT_EQ(env.allProxy, QStringLiteral("all-upper:3"));
    EXPECT_EQ(env.noProxy, QStringLiteral("a.test"));
    qputenv("https_proxy", "https-lower:4");
    qputenv("all_proxy", "all-lower:5");
    qputenv("no_proxy", "b.test");
    // With both spellings set, the lowercase value wins for each of the three variables.
    env = ProxyEnvironment::fromProcess();
    EXPECT_EQ(env.httpsProxy, QStringLiteral("https-lower:4"));
    EXPECT_EQ(env.allProxy, QStringLiteral("all-lower:5"));
    EXPECT_EQ(env.noProxy, QStringLiteral("b.test"));
    // Restores every one of the eight names, so later tests in the process see the environment as
    // it was.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        if (it.value().isEmpty()) {
            qunsetenv(it.key().constData());
        } else {
            qputenv(it.key().constData(), it.value());
        }
    }
}

}  // namespace
