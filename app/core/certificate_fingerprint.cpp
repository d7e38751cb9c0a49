/*
 * Hashes the DER bytes with SHA-1 and returns the hex text, 40 lower-case characters for the
 * 20-byte digest.
 */
#include "core/certificate_fingerprint.h"

#include <QCryptographicHash>

namespace couchwave {

QString derFingerprint(QByteArrayView der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex());
}

} // namespace couchwave
