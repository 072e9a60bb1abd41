// Which addresses the updater fetches from: https from any host, plain http only from this
// computer (a loopback host, as a local mirror or test server has), and never plain http
// once an address was reached over https. The rule holds for every request: the server's own
// address, the file names its manifests give and every redirect on the way.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// "localhost" or an address in 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString& host);

// Why `target` must not be fetched, or nothing when it may. `origin` is where the address
// was found (the manifest naming a file, the response redirecting); empty for an address of
// the updater's own. Only http and https addresses are judged; other schemes are refused
// elsewhere.
std::optional<QString> addressRefusal(const QUrl& target, const QUrl& origin = QUrl());
