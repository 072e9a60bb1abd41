/*
 * Turns curl-style proxy variables into a Qt proxy for one URL. proxyForUrl picks the variable by
 * the URL's scheme, falls back to the all-proxy value, and asks bypassesProxy whether the no-proxy
 * list skips the host. It then parses the setting into an HTTP or SOCKS5 proxy, or into a refusal
 * text. bypassesProxy splits the list into entries, parseEntry separates an optional port, and
 * names are compared after normalizedName. EnvironmentProxyFactory rereads the environment on
 * every query and turns a refusal into a direct connection.
 */
#include "firmware/environment_proxy.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>

#include "firmware/visible_text.h"

namespace {

// curl's port for a proxy URL that names none.
constexpr int kDefaultProxyPort = 1080;

// The lower-case variable wins; the upper-case one is read only when it is given and the first is
// empty or blank.
QString variable(const char* lower, const char* upper = nullptr) {
    QString value = qEnvironmentVariable(lower).trimmed();
    if (value.isEmpty() && upper) value = qEnvironmentVariable(upper).trimmed();
    return value;
}

// An explicit port in the URL wins; otherwise 443 for https and 80 for any other scheme, so
// no_proxy ports are compared against the port the request uses.
int defaultPort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

// Strips one pair of enclosing brackets and all trailing dots, then lower-cases: "[::1]" gives
// "::1" and "Example.COM." gives "example.com".
QString normalizedName(QString name) {
    if (name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
    while (name.endsWith(u'.'))
        name.chop(1);
    return name.toLower();
}

struct NoProxyEntry {
    QString host;
    int port = -1;  // any
};

// Without a readable port the whole token stays the host: "[::1]:8080" gives ::1 on 8080,
// "host:80" gives host on 80, while "::1" and "host:x" keep their whole text and match any port.
NoProxyEntry parseEntry(const QString& token) {
    NoProxyEntry entry{token, -1};
    if (token.startsWith(u'[')) {
        const qsizetype close = token.indexOf(u']');
        if (close > 0) {
            entry.host = token.mid(1, close - 1);
            const QStringView rest = QStringView(token).mid(close + 1);
            bool ok = false;
            if (rest.startsWith(u':')) {
                const int port = rest.mid(1).toInt(&ok);
                if (ok) entry.port = port;
            }
        }
        return entry;
    }
    // One colon is a port; more make an IPv6 address, which takes a port only in brackets.
    if (token.count(u':') == 1) {
        const qsizetype colon = token.indexOf(u':');
        bool ok = false;
        const int port = QStringView(token).mid(colon + 1).toInt(&ok);
        if (ok) {
            entry.host = token.left(colon);
            entry.port = port;
        }
    }
    return entry;
}

bool addressMatches(const QHostAddress& address, const QString& pattern) {
    if (pattern.contains(u'/')) {
        const auto subnet = QHostAddress::parseSubnet(pattern);
        return !subnet.first.isNull() && address.isInSubnet(subnet);
    }
    const QHostAddress other(pattern);
    return !other.isNull() && other.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

QString refused(const QString& setting, const QString& reason) {
    //: %1 is the proxy setting, %2 why it cannot be used
    return QCoreApplication::translate("EnvironmentProxy", "The proxy %1 cannot be used: %2")
        .arg(visibleText(setting), reason);
}

}  // namespace

ProxyEnvironment ProxyEnvironment::fromProcess() {
    return {variable("http_proxy"), variable("https_proxy", "HTTPS_PROXY"),
            variable("all_proxy", "ALL_PROXY"), variable("no_proxy", "NO_PROXY")};
}

bool bypassesProxy(const QString& host, int port, const QString& noProxy) {
    const QString name = normalizedName(host);
    const QHostAddress address(name);
    // Static, so the pattern is compiled once; runs of commas and whitespace separate entries, and
    // empty entries are dropped.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& token : noProxy.split(separators, Qt::SkipEmptyParts)) {
        if (token == u"*") return true;
        NoProxyEntry entry = parseEntry(token);
        if (entry.port >= 0 && entry.port != port) continue;
        QString pattern = entry.host;
        while (pattern.startsWith(u'.'))
            pattern.remove(0, 1);
        pattern = normalizedName(pattern);
        // An entry made only of dots or brackets matches nothing, rather than every host.
        if (pattern.isEmpty()) continue;
        // A host that is an address is compared only with address entries, so "localhost" never
        // matches 127.0.0.1.
        if (!address.isNull()) {
            if (addressMatches(address, pattern)) return true;
            continue;
        }
        // A name matches itself or a name under it at a dot boundary: "example.com" covers
        // "dl.example.com" but not "badexample.com".
        if (name == pattern || name.endsWith(u'.' + pattern)) return true;
    }
    return false;
}

std::variant<QNetworkProxy, QString> proxyForUrl(const QUrl& url, const ProxyEnvironment& env) {
    const QString scheme = url.scheme().toLower();
    QString setting;
    if (scheme == u"https") {
        setting = env.httpsProxy;
    } else if (scheme == u"http") {
        setting = env.httpProxy;
    } else {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    if (setting.isEmpty()) setting = env.allProxy;
    if (setting.isEmpty() || bypassesProxy(url.host(), defaultPort(url), env.noProxy)) {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }

    const QUrl proxy(setting.contains(QLatin1String("://")) ? setting
                                                            : QStringLiteral("http://") + setting);
    // Shown without its credentials, even when it does not parse.
    static const QRegularExpression credentials(QStringLiteral("^([^/]*//)?[^@/]*@"));
    const QString shown = proxy.isValid()
                              ? proxy.toDisplayString(QUrl::RemoveUserInfo)
                              : QString(setting).replace(credentials, QStringLiteral("\\1"));
    if (!proxy.isValid() || proxy.host().isEmpty()) {
        return refused(shown, QCoreApplication::translate("EnvironmentProxy", "it names no host"));
    }
    const QString proxyScheme = proxy.scheme().toLower();
    QNetworkProxy result;
    if (proxyScheme == u"http") {
        result.setType(QNetworkProxy::HttpProxy);
    } else if (proxyScheme == u"socks5" || proxyScheme == u"socks5h") {
        result.setType(QNetworkProxy::Socks5Proxy);
        // socks5h leaves the name to the proxy; socks5 looks it up here first.
        if (proxyScheme == u"socks5") {
            result.setCapabilities(result.capabilities() &
                                   ~QNetworkProxy::HostNameLookupCapability);
        }
    } else {
        return refused(
            shown,
            //: %1 is a proxy URL scheme such as https
            QCoreApplication::translate("EnvironmentProxy",
                                        "%1 proxies are not supported; use an http or socks5 proxy")
                .arg(proxyScheme));
    }
    result.setHostName(proxy.host());
    result.setPort(static_cast<quint16>(proxy.port(kDefaultProxyPort)));
    result.setUser(proxy.userName());
    result.setPassword(proxy.password());
    return result;
}

QList<QNetworkProxy> EnvironmentProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    QUrl url = query.url();
    if (url.isEmpty()) {
        // A query without a URL, as for a plain socket, is rebuilt from its protocol tag, peer
        // host and peer port, so the same rules apply to it.
        url.setScheme(query.protocolTag());
        url.setHost(query.peerHostName());
        url.setPort(query.peerPort());
    }
    const auto proxy = proxyForUrl(url, ProxyEnvironment::fromProcess());
    if (const auto* usable = std::get_if<QNetworkProxy>(&proxy)) return {*usable};
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}
