#pragma once

#include "net/tls_credentials.h"

#include <QFile>
#include <QString>

namespace couchwave::test {

// Fixed self-signed identities for TLS tests ("alpha", "beta"), so tests need no key
// generation of their own.
inline TlsCredentials testIdentity(const QString& name)
{
    const QString base = QStringLiteral(COUCHWAVE_SOURCE_DIR "/tests/support/identities/") + name;
    QFile certificate(base + QStringLiteral(".crt"));
    QFile key(base + QStringLiteral(".key"));
    certificate.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    return {QSslCertificate(certificate.readAll(), QSsl::Pem), QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem)};
}

} // namespace couchwave::test
