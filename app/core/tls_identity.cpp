#include "core/tls_identity.h"

#include "core/certificate_fingerprint.h"
#include "core/preferences_store.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace couchwave {

namespace {

constexpr int kKeyBits = 2048;
constexpr long kValidityDays = 15330;
constexpr qsizetype kPemLineLength = 64;

struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free
{
    void operator()(X509* p) const { X509_free(p); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};

[[noreturn]] void fail(const char* step)
{
    QString reason;
    if (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason = QStringLiteral(": ") + QString::fromLatin1(text);
    }
    ERR_clear_error();
    throw TlsIdentityError(QStringLiteral("Cannot create the TLS identity (%1)%2")
                               .arg(QLatin1String(step), reason)
                               .toStdString());
}

std::unique_ptr<EVP_PKEY, PkeyFree> generateKey()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kKeyBits) <= 0)
        fail("key set-up");
    // OpenSSL's default exponent is 65537 too; say it, since peers rely on nothing else.
    BIGNUM* exponent = BN_new();
    if (!exponent || !BN_set_word(exponent, RSA_F4)
        || EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent) <= 0) {
        BN_free(exponent);
        fail("key exponent");
    }
    BN_free(exponent);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(ctx.get(), &key) <= 0)
        fail("key generation");
    return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}

// Empty attribute values are written with their string type directly: the typed
// (MBSTRING) path enforces minimum lengths (two letters for C) and would refuse them.
void addNameEntry(X509_NAME* name, int nid, int stringType, const QByteArray& value)
{
    if (!X509_NAME_add_entry_by_NID(name, nid, stringType,
            reinterpret_cast<const unsigned char*>(value.constData()), int(value.size()), -1, 0))
        fail("certificate subject");
}

std::unique_ptr<X509, X509Free> selfSignedCertificate(EVP_PKEY* key, const QString& commonName)
{
    std::unique_ptr<X509, X509Free> cert(X509_new());
    if (!cert)
        fail("certificate");
    X509* x = cert.get();
    if (!X509_set_version(x, X509_VERSION_3) || !ASN1_INTEGER_set(X509_get_serialNumber(x), 1)
        || !X509_gmtime_adj(X509_getm_notBefore(x), 0)
        || !X509_time_adj_ex(X509_getm_notAfter(x), kValidityDays, 0, nullptr)
        || !X509_set_pubkey(x, key))
        fail("certificate fields");

    X509_NAME* name = X509_get_subject_name(x);
    addNameEntry(name, NID_commonName, V_ASN1_UTF8STRING, commonName.toUtf8());
    addNameEntry(name, NID_organizationName, V_ASN1_UTF8STRING, {});
    addNameEntry(name, NID_organizationalUnitName, V_ASN1_UTF8STRING, {});
    addNameEntry(name, NID_localityName, V_ASN1_UTF8STRING, {});
    addNameEntry(name, NID_stateOrProvinceName, V_ASN1_UTF8STRING, {});
    addNameEntry(name, NID_countryName, V_ASN1_PRINTABLESTRING, {});
    if (!X509_set_issuer_name(x, name))
        fail("certificate issuer");

    if (X509_sign(x, key, EVP_sha256()) <= 0)
        fail("certificate signature");
    return cert;
}

template<typename T, typename Encode>
QByteArray der(T* object, Encode encode, const char* step)
{
    unsigned char* out = nullptr;
    const int length = encode(object, &out);
    if (length <= 0)
        fail(step);
    QByteArray bytes(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    return bytes;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QString requiredText(const PreferencesStore& preferences, const char* key)
{
    const std::optional<QString> value = preferences.getString(QLatin1String(key));
    if (!value)
        throw TlsIdentityError(QStringLiteral("The TLS identity is incomplete: \"%1\" is missing")
                                   .arg(QLatin1String(key))
                                   .toStdString());
    return *value;
}

QString framed(const char* label, const QString& body, const QString& lineBreak)
{
    return QStringLiteral("-----BEGIN %1-----\n").arg(QLatin1String(label))
        + splitEvery(body, kPemLineLength).join(lineBreak)
        + QStringLiteral("\n-----END %1-----").arg(QLatin1String(label));
}

} // namespace

StoredSecurityContext generateSecurityContext(const QString& commonName)
{
    ERR_clear_error();
    const auto key = generateKey();
    const auto cert = selfSignedCertificate(key.get(), commonName);
    // i2d_PrivateKey writes an RSA key in its traditional form, PKCS#1 RSAPrivateKey.
    const QByteArray keyDer = der(key.get(), i2d_PrivateKey, "key encoding");
    const QByteArray certDer = der(cert.get(), i2d_X509, "certificate encoding");

    // The stored texts are the bodies of the PEM framings, as every reader rebuilds them.
    StoredSecurityContext context;
    context.privateKey = pemBody(rsaPrivateKeyPem(base64(keyDer)));
    context.certificate = pemBody(certificatePem(base64(certDer)));
    context.certificateHash = certificateFingerprint(certificatePem(context.certificate));
    return context;
}

StoredSecurityContext loadSecurityContext(const PreferencesStore& preferences)
{
    StoredSecurityContext context;
    context.privateKey = requiredText(preferences, kPrivateKeyPreference);
    context.certificate = requiredText(preferences, kCertificatePreference);
    context.certificateHash = requiredText(preferences, kFingerprintPreference);
    return context;
}

QString pemBody(const QString& pem)
{
    QString normalized = pem;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString body;
    for (const QString& line : normalized.split(u'\n')) {
        if (line.isEmpty() || line.startsWith(QStringLiteral("-----")))
            continue;
        body += line;
    }
    return body;
}

QString certificateFingerprint(const QString& pemOrBody)
{
    const QByteArray derBytes = QByteArray::fromBase64(pemBody(pemOrBody).toLatin1());
    return derFingerprint(derBytes);
}

QString certificatePem(const QString& body)
{
    return framed("CERTIFICATE", body, QStringLiteral("\r\n"));
}

QString rsaPrivateKeyPem(const QString& body)
{
    return framed("RSA PRIVATE KEY", body, QStringLiteral("\n"));
}

QStringList splitEvery(const QString& text, qsizetype n)
{
    QStringList pieces;
    for (qsizetype i = 0; i < text.size(); i += n)
        pieces.append(text.mid(i, n));
    return pieces;
}

QSslCertificate sslCertificate(const StoredSecurityContext& context)
{
    return QSslCertificate(certificatePem(context.certificate).toLatin1(), QSsl::Pem);
}

QSslKey sslPrivateKey(const StoredSecurityContext& context)
{
    return QSslKey(rsaPrivateKeyPem(context.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem);
}

} // namespace couchwave
