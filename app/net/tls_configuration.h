#pragma once

#include "net/tls_credentials.h"

#include <QList>
#include <QSslCipher>
#include <QSslConfiguration>

namespace couchwave {

// The cipher suites both sides offer: every TLS 1.3 suite (all of them are AEAD with an
// ephemeral key exchange), and of TLS 1.2 only ECDHE with AES-GCM or ChaCha20-Poly1305.
// Static-RSA and CBC suites are left out.
QList<QSslCipher> allowedCiphers();

// What the client's TLS sockets take (the server's own context follows the same rules): TLS
// 1.2 or later with the allowed suites, this device's certificate and key, no trusted authority (a peer certificate only
// ever counts by its fingerprint) and no session tickets, so that every connection shows
// its certificate.
QSslConfiguration baseTlsConfiguration(const TlsCredentials& identity);

} // namespace couchwave
