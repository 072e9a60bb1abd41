/*
 * Decides whether fetching a target address is refused, returning a translated reason or nothing.
 * Only plain http targets are examined. They pass only for a loopback host and only when the
 * origin is not https. Refusal messages show the target without user info.
 */
#include "firmware/address_policy.h"

#include <QCoreApplication>
#include <QHostAddress>

#include "firmware/visible_text.h"

namespace {

bool isScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

QString shownAddress(const QUrl& url) {
    return visibleText(url.toDisplayString(QUrl::RemoveUserInfo));
}

}  // namespace

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

std::optional<QString> addressRefusal(const QUrl& target, const QUrl& origin) {
    // The scheme match ignores case. Any non-http scheme, https included, is not refused here.
    if (!isScheme(target, "http")) return std::nullopt;
    if (!isLoopbackHost(target.host())) {
        //: %1 is the refused address
        return QCoreApplication::translate(
                   "AddressPolicy",
                   "Refused to fetch %1: plain http is only allowed for a loopback host")
            .arg(shownAddress(target));
    }
    // An https origin refuses even a loopback http target. An origin with any other or no scheme
    // passes.
    if (isScheme(origin, "https")) {
        //: %1 is the refused address
        return QCoreApplication::translate(
                   "AddressPolicy",
                   "Refused to fetch %1: an https address must not lead to plain http")
            .arg(shownAddress(target));
    }
    return std::nullopt;
}
