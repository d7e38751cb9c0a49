#pragma once

#include "core/device_records.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace couchwave {

class PreferencesStore;

// Generating the identity failed inside the crypto library, or the stored one is missing.
class TlsIdentityError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The preference keys of the identity; the three are written together, in this order.
inline constexpr const char* kPrivateKeyPreference = "key";
inline constexpr const char* kCertificatePreference = "cert";
inline constexpr const char* kFingerprintPreference = "fingerprint";

// A new identity: an RSA-2048 key (exponent 65537) and a self-signed X.509 v3 certificate
// (serial 1, SHA-256 with RSA, no extensions, valid from now for 15330 days) whose subject
// is CN = commonName and empty O, OU, L, ST and C. privateKey is the base64 of the PKCS#1
// DER, certificate the base64 of the DER (both without line breaks), certificateHash the
// certificate's fingerprint. Throws TlsIdentityError.
StoredSecurityContext generateSecurityContext(const QString& commonName);

// The stored identity. Each of "key", "cert" and "fingerprint" must be present (start-up
// makes them); a missing one throws TlsIdentityError, a value of another type
// PreferencesError.
StoredSecurityContext loadSecurityContext(const PreferencesStore& preferences);

// PEM text to its body: CR LF becomes LF, and empty lines and marker lines ("-----...")
// are dropped; the remaining lines are joined with nothing between them. A bare body
// comes back unchanged.
QString pemBody(const QString& pem);

// The lower-case hexadecimal SHA-1 of a certificate's DER, from its PEM or its body.
QString certificateFingerprint(const QString& pemOrBody);

// "-----BEGIN CERTIFICATE-----", LF, the body in 64-character lines joined by CR LF, LF,
// "-----END CERTIFICATE-----"; nothing after the end marker.
QString certificatePem(const QString& body);

// "-----BEGIN RSA PRIVATE KEY-----", LF, the body in 64-character lines joined by LF, LF,
// "-----END RSA PRIVATE KEY-----"; nothing after the end marker.
QString rsaPrivateKeyPem(const QString& body);

// Consecutive pieces of n characters, the last one possibly shorter.
QStringList splitEvery(const QString& text, qsizetype n);

// The stored identity in the forms Qt's TLS sockets take. Null objects when the stored
// texts are damaged; the caller's TLS set-up then fails.
QSslCertificate sslCertificate(const StoredSecurityContext& context);
QSslKey sslPrivateKey(const StoredSecurityContext& context);

} // namespace couchwave
