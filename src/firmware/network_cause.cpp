/*
 * Builds the user-facing cause sentences for failed transfers, each translated at call time under
 * the "NetworkCause" context. forStatus picks one by HTTP status, and cutTransfer attaches the
 * cut-transfer sentence as the detail of a RemoteHostClosedError.
 */
#include "firmware/network_cause.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// QT_TRANSLATE_NOOP only marks each literal for extraction; the lookup happens here, so the
// context must stay "NetworkCause".
QString text(const char* english) {
    return QCoreApplication::translate("NetworkCause", english);
}

}  // namespace

namespace NetworkCause {

QString transferCut() {
    return text(QT_TRANSLATE_NOOP("NetworkCause", "The transfer was cut before the end."));
}

QString proxyPasswordNeeded() {
    return text(QT_TRANSLATE_NOOP("NetworkCause", "A proxy password is needed (407)."));
}

QString serverBusy(std::optional<std::chrono::seconds> retryAfter) {
    if (!retryAfter) {
        return text(
            QT_TRANSLATE_NOOP("NetworkCause", "The server is busy (503); try again later."));
    }
    // Whole minutes, rounded up: the server's wait is a lower bound.
    const qint64 minutes = std::clamp<qint64>((retryAfter->count() + 59) / 60, 1, 24 * 60);
    // Example: 61 seconds gives (61 + 59) / 60 = 2 minutes; any wait up to 60 seconds gives 1, and
    // waits over a day are capped at 1440.
    if (minutes == 1) {
        return text(
            QT_TRANSLATE_NOOP("NetworkCause", "The server is busy (503); try again in a minute."));
    }
    //: %1 is a number of minutes, 2 or more
    return text(QT_TRANSLATE_NOOP("NetworkCause",
                                  "The server is busy (503); try again in %1 minutes."))
        .arg(minutes);
}

QString notAFirmwareList() {
    return text(QT_TRANSLATE_NOOP("NetworkCause",
                                  "The server's answer is not a firmware list (a sign-in page?)."));
}

QString notASoftwareList() {
    return text(QT_TRANSLATE_NOOP("NetworkCause",
                                  "The server's answer is not a software list (a sign-in page?)."));
}

QString forStatus(int status, std::optional<std::chrono::seconds> retryAfter) {
    if (status == 407) return proxyPasswordNeeded();
    if (status == 503) return serverBusy(retryAfter);
    // Any other status gets an empty text, meaning no detail beyond the number.
    return QString();
}

NetworkError cutTransfer() {
    NetworkError error(QNetworkReply::RemoteHostClosedError,
                       text(QT_TRANSLATE_NOOP("NetworkCause", "Connection closed")));
    error.setDetail(transferCut());
    return error;
}

}  // namespace NetworkCause
