// The proxy for a request, from the environment variables as curl reads them, so the updater
// goes where the user's other tools go:
//
//   http:  http_proxy, then all_proxy, ALL_PROXY (never HTTP_PROXY: CGI programs get a
//          request's "Proxy:" header under that name)
//   https: https_proxy, HTTPS_PROXY, then all_proxy, ALL_PROXY
//   no_proxy, else NO_PROXY: comma- or space-separated; "*" alone bypasses every host; a name
//          matches itself and every name under it (a leading dot changes nothing); an IP
//          address, or a network in CIDR form, matches addresses; an entry with ":port" (an
//          IPv6 address in brackets then) only matches that port.
//
// A proxy URL without a scheme is an http proxy; without a port it is on 1080, as in curl.
// Credentials in it are used for the proxy. Nothing here looks up a name.
#pragma once

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

struct ProxyEnvironment {
    QString httpProxy;   // http_proxy
    QString httpsProxy;  // https_proxy, else HTTPS_PROXY
    QString allProxy;    // all_proxy, else ALL_PROXY
    QString noProxy;     // no_proxy, else NO_PROXY

    static ProxyEnvironment fromProcess();
};

// The proxy for `url`: NoProxy for a direct connection, or the text of why the configured
// proxy cannot be used (a scheme Qt cannot speak, such as an https proxy).
std::variant<QNetworkProxy, QString> proxyForUrl(const QUrl& url, const ProxyEnvironment& env);

// Whether `host` (a name, or an address with or without brackets) on `port` is in `noProxy`.
bool bypassesProxy(const QString& host, int port, const QString& noProxy);

// Qt's proxy factory over the environment as it is when each request starts. A proxy that
// cannot be used gives a direct connection here; HttpClient refuses such requests before they
// start (proxyForUrl).
class EnvironmentProxyFactory final : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};
