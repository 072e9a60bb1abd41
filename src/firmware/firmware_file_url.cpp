#include "firmware/firmware_file_url.h"

#include <QByteArray>

namespace {

// Kept unencoded in a name besides letters, digits and "-._~": the RFC 3986 path characters
// except ';', which some servers take as the start of path parameters.
constexpr char kPathCharactersKept[] = "!$&'()*+,=:/@";

}  // namespace

std::optional<QUrl> resolveFileURL(const QString& name, const QUrl& baseURL) {
    const QUrl complete(name, QUrl::StrictMode);
    if (complete.isValid() && !complete.scheme().isEmpty()) return complete;

    // An unpaired surrogate has no UTF-8 form to encode.
    if (!name.isValidUtf16()) return std::nullopt;
    const QByteArray encoded = QUrl::toPercentEncoding(name, QByteArray(kPathCharactersKept));
    const QUrl reference = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!reference.isValid()) return std::nullopt;

    const QUrl resolved = baseURL.resolved(reference);
    if (!resolved.isValid() || resolved.isRelative()) return std::nullopt;
    return resolved;
}
