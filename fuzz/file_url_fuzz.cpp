// File names in the manifests come from the server and are resolved against its base URL.
// Whatever the name, the result is an absolute, valid URL or nothing; a name without a colon
// that does not start with "//" stays on the server's scheme, host and port. (A name with a
// colon may be a URL of its own, even one that is valid only once percent-encoded: "w:%".)
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "firmware/firmware_file_url.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QUrl base(QStringLiteral("https://firmware.example.com/halvikbluetoothmanager/"));
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .trimmed();
    const std::optional<QUrl> resolved = resolveFileURL(name, base);
    if (!resolved) return 0;
    check(resolved->isValid() && !resolved->isRelative());
    if (!name.contains(u':') && !name.startsWith(QLatin1String("//"))) {
        check(resolved->scheme() == base.scheme() && resolved->host() == base.host() &&
              resolved->port() == base.port());
    }
    return 0;
}
