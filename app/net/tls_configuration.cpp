/*
 * Builds the TLS settings the client sockets use: a cipher list filtered once from what the TLS
 * backend supports, and a configuration that pairs that list with this device's certificate and
 * key.
 */
#include "net/tls_configuration.h"

namespace couchwave {

namespace {

bool isAllowed(const QSslCipher& cipher)
{
    const QString name = cipher.name();
    // A TLS 1.3 suite passes on its protocol alone. A TLS 1.2 suite needs an ECDHE name and an
    // AEAD cipher, so "ECDHE-RSA-AES128-GCM-SHA256" passes and "AES128-GCM-SHA256" does not.
    if (cipher.protocol() == QSsl::TlsV1_3)
        return true;
    if (cipher.protocol() != QSsl::TlsV1_2 || !name.startsWith(QLatin1String("ECDHE-")))
        return false;
    return name.contains(QLatin1String("-GCM-")) || name.contains(QLatin1String("CHACHA20-POLY1305"));
}

} // namespace

QList<QSslCipher> allowedCiphers()
{
    // The list is filtered on the first call only, and every later call returns a copy of it.
    static const QList<QSslCipher> allowed = [] {
        QList<QSslCipher> ciphers;
        for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers())
            if (isAllowed(cipher))
                ciphers.append(cipher);
        return ciphers;
    }();
    return allowed;
}

QSslConfiguration baseTlsConfiguration(const TlsCredentials& identity)
{
    QSslConfiguration tls;
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setCiphers(allowedCiphers());
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.privateKey);
    tls.setCaCertificates({});
    tls.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
    return tls;
}

} // namespace couchwave
