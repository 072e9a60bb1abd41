// Why a transfer failed, in a line the user can act on: the detail beside an error's exact
// text (UpdaterError::detail). Each is one sentence with its full stop.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "firmware/network_error.h"

namespace NetworkCause {

QString transferCut();
QString proxyPasswordNeeded();
// 503, with the wait the server asked for when it gave one.
QString serverBusy(std::optional<std::chrono::seconds> retryAfter);
QString notAFirmwareList();
QString notASoftwareList();

// The detail an HTTP status deserves beyond its number, or an empty text.
QString forStatus(int status, std::optional<std::chrono::seconds> retryAfter);

// A body that ended before its end: the connection's failure, with the cause as its detail.
NetworkError cutTransfer();

}  // namespace NetworkCause
