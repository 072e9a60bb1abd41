// Where a file named by the server is fetched from.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// `name` (already trimmed) as an absolute URL: unchanged when it is itself a URL with a
// scheme; otherwise percent-encoded for a URL path (slashes kept, so a name may address a
// subdirectory; '%' itself encoded) and resolved against `baseURL`. Nothing when no URL
// results.
std::optional<QUrl> resolveFileURL(const QString& name, const QUrl& baseURL);
