#include "firmware/firmware_server.h"

#include <QTimeZone>
#include <algorithm>
#include <array>

#include "firmware/address_policy.h"
#include "firmware/firmware_server_hosts.h"
#include "firmware/visible_text.h"

namespace {

// The trailing slash matters: the manifest and the image files are resolved relative to it.
constexpr char kBasePath[] = "/halvikbluetoothmanager/";

QUrl parseBuiltInBaseURL(const char* host) {
    return QUrl(QStringLiteral("https://%1%2").arg(QLatin1String(host), QLatin1String(kBasePath)),
                QUrl::StrictMode);
}

QString refusal(const QString& reason) {
    return QStringLiteral("%1: %2").arg(QLatin1String(kServerOverrideVariable), reason);
}

// The value as it may appear inside a one-line message, every character of it visible.
QString shown(const QString& value) {
    return QLatin1Char('"') + visibleText(value) + QLatin1Char('"');
}

bool hasWhiteSpace(const QString& value) {
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

const QUrl& globalFirmwareServerBaseURL() {
    static const QUrl url = parseBuiltInBaseURL(kGlobalServerHost);
    return url;
}

const QUrl& chinaFirmwareServerBaseURL() {
    static const QUrl url = parseBuiltInBaseURL(kChinaServerHost);
    return url;
}

QUrl firmwareServerBaseURLForTimeZone(const QByteArray& timeZoneId) {
    // Substring matches on the lower-cased IANA identifier (ASCII, so byte-wise lower-casing
    // suffices). The alias Asia/Macao contains none of them and gets the global server.
    const QByteArray lowered = timeZoneId.toLower();
    static constexpr std::array kChinaZoneMarkers{"shanghai", "hong_kong", "macau"};
    for (const char* marker : kChinaZoneMarkers) {
        if (lowered.contains(marker)) return chinaFirmwareServerBaseURL();
    }
    return globalFirmwareServerBaseURL();
}

std::variant<QUrl, QString> parseServerOverride(const QString& value) {
    const QString expected = QStringLiteral("expected https://host[:port]");
    // A copied value often brings a space or a line break along; say so rather than call the
    // URL invalid.
    if (hasWhiteSpace(value)) {
        return refusal(QStringLiteral("%1 contains white space; %2").arg(shown(value), expected));
    }
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid()) {
        return refusal(QStringLiteral("%1 is not a valid URL; %2").arg(shown(value), expected));
    }
    const QString scheme = url.scheme();
    if (scheme.isEmpty()) {
        return refusal(QStringLiteral("%1 has no scheme; %2").arg(shown(value), expected));
    }
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        return refusal(
            QStringLiteral("unsupported scheme %1 in %2; %3").arg(scheme, shown(value), expected));
    }
    if (url.host().isEmpty()) {
        return refusal(QStringLiteral("%1 names no host; %2").arg(shown(value), expected));
    }
    if (!url.userInfo().isEmpty()) {
        return refusal(
            QStringLiteral("%1 must not carry a user name or password").arg(shown(value)));
    }
    if (url.hasQuery() || url.hasFragment()) {
        return refusal(QStringLiteral("%1 must not carry a query or a fragment; %2")
                           .arg(shown(value), expected));
    }
    if (const QString path = url.path(); !path.isEmpty() && path != QLatin1String("/")) {
        return refusal(QStringLiteral("%1 must name only the server, not the path %2; the path %3 "
                                      "is always used")
                           .arg(shown(value), shown(path), QLatin1String(kBasePath)));
    }
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host())) {
        return refusal(
            QStringLiteral("plain http is only allowed for a loopback host; use https for %1")
                .arg(url.host()));
    }

    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    base.setPath(QLatin1String(kBasePath));
    return base;
}

std::optional<QString> serverOverrideProblem() {
    const QString value = qEnvironmentVariable(kServerOverrideVariable);
    if (value.isEmpty()) return std::nullopt;
    auto parsed = parseServerOverride(value);
    if (auto* problem = std::get_if<QString>(&parsed)) return std::move(*problem);
    return std::nullopt;
}

QUrl firmwareServerBaseURL() {
    return firmwareServerBaseURL(QTimeZone::systemTimeZoneId());
}

QUrl firmwareServerBaseURL(const QByteArray& timeZoneId) {
    if (const QString value = qEnvironmentVariable(kServerOverrideVariable); !value.isEmpty()) {
        // An unusable value is refused by the entry points (serverOverrideProblem) before any
        // service exists; here it is ignored.
        if (auto parsed = parseServerOverride(value); std::holds_alternative<QUrl>(parsed)) {
            return std::get<QUrl>(std::move(parsed));
        }
    }
    return firmwareServerBaseURLForTimeZone(timeZoneId);
}
