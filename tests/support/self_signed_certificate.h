// A fresh self-signed certificate and its key, made with OpenSSL for a test's HTTPS server.
// The certificate is its own CA and names "localhost" and 127.0.0.1.
#pragma once

#include <QSslCertificate>
#include <QSslKey>

struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

SelfSignedCertificate makeSelfSignedCertificate();
