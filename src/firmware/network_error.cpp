/*
 * Implements NetworkError's construction, its cancelled case and caseName, which names the code
 * through Qt's meta-enum.
 */
#include "firmware/network_error.h"

#include <QMetaEnum>

NetworkError::NetworkError(QNetworkReply::NetworkError code, QString text)
    : UpdaterError(std::move(text)), code_(code) {}

NetworkError NetworkError::cancelled() {
    return NetworkError(cancelledCode, QStringLiteral("Operation canceled"));
}

const char* NetworkError::caseName() const noexcept {
    if (isCancelled()) return "cancelled";
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code_);
    // valueToKey gives null for a code Qt has no key for.
    return name ? name : "UnknownNetworkError";
}
