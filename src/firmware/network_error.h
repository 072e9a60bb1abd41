// The HTTP client's own error: a transport failure (no network, refused connection, time-out,
// TLS failure, an aborted request). It keeps Qt's error code and text; the text is what the
// user sees. An aborted request, which is what a stop request does to a transfer, has the
// code `cancelled` (QNetworkReply::OperationCanceledError).
#pragma once

#include <QNetworkReply>
#include <QString>

#include "services/updater_error.h"

class NetworkError final : public UpdaterError {
  public:
    static constexpr QNetworkReply::NetworkError cancelledCode =
        QNetworkReply::OperationCanceledError;

    NetworkError(QNetworkReply::NetworkError code, QString text);
    // The error of a request aborted on a stop request.
    static NetworkError cancelled();

    QNetworkReply::NetworkError code() const noexcept { return code_; }
    bool isCancelled() const noexcept { return code_ == cancelledCode; }

    const char* typeName() const noexcept override { return "NetworkError"; }
    // "cancelled" for an aborted request, otherwise Qt's name of the code
    // ("ConnectionRefusedError", "SslHandshakeFailedError", ...).
    const char* caseName() const noexcept override;

  private:
    QNetworkReply::NetworkError code_;
};
