// HALVIK_UPDATER_SERVER comes from the environment. Any value is either refused with a text
// that names the variable, or becomes a base URL of the one allowed shape: https, or http to
// a loopback host; a host and no user, query or fragment; the fixed base path.
#include <QHostAddress>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "firmware/firmware_server.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool loopback(const QString& host) {
    QHostAddress address;
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           (address.setAddress(host) && address.isLoopback());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString value =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = parseServerOverride(value);
    if (const auto* refusal = std::get_if<QString>(&parsed)) {
        check(refusal->startsWith(QLatin1String(kServerOverrideVariable) + QLatin1String(": ")));
        return 0;
    }
    const QUrl& base = std::get<QUrl>(parsed);
    check(base.isValid() && !base.host().isEmpty());
    check(base.scheme() == QLatin1String("https") ||
          (base.scheme() == QLatin1String("http") && loopback(base.host())));
    check(base.userInfo().isEmpty() && !base.hasQuery() && !base.hasFragment());
    check(base.path() == QLatin1String("/halvikbluetoothmanager/"));
    return 0;
}
