#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace couchwave {

// This device's certificate and private key as the TLS sockets take them.
struct TlsCredentials
{
    QSslCertificate certificate;
    QSslKey privateKey;
};

} // namespace couchwave
