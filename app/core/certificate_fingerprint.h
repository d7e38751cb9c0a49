#pragma once

#include <QByteArrayView>
#include <QSslCertificate>
#include <QString>

namespace couchwave {

// The fingerprint that names a device: the lower-case hexadecimal SHA-1 of its
// certificate's DER bytes. Every layer computes it here, so that the forms compared
// (stored, presented by a server, presented by a client) cannot drift apart.
QString derFingerprint(QByteArrayView der);

inline QString certificateFingerprint(const QSslCertificate& certificate)
{
    return derFingerprint(certificate.toDer());
}

} // namespace couchwave
