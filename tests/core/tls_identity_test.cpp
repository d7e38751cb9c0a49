#include "core/tls_identity.h"

#include "core/preferences_store.h"

#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslKey>

#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <vector>

namespace couchwave {
namespace {

using test::runTask;

// Key generation takes a moment; the properties are checked on one identity.
const StoredSecurityContext& generated()
{
    static const StoredSecurityContext context = generateSecurityContext(QStringLiteral("Couchwave"));
    return context;
}

QByteArray derOf(const QString& body)
{
    return QByteArray::fromBase64(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
}

TEST(Pem, BodyIgnoresLineBreakStyleAndMarkers)
{
    const QString lf = QStringLiteral("-----BEGIN CERTIFICATE-----\nAAAA\nBBBB\n\nCC==\n-----END CERTIFICATE-----\n");
    QString crlf = lf;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(pemBody(lf), QStringLiteral("AAAABBBBCC=="));
    EXPECT_EQ(pemBody(crlf), pemBody(lf));
    EXPECT_EQ(pemBody(QStringLiteral("AAAABBBBCC==")), QStringLiteral("AAAABBBBCC=="));
}

TEST(Pem, CertificateFramingUsesCrLfBetweenBodyLines)
{
    const QString body = QString(1000, u'A');
    const QString pem = certificatePem(body);
    const QString begin = QStringLiteral("-----BEGIN CERTIFICATE-----\n");
    const QString end = QStringLiteral("\n-----END CERTIFICATE-----");
    ASSERT_TRUE(pem.startsWith(begin));
    ASSERT_TRUE(pem.endsWith(end));
    const QStringList lines = pem.mid(begin.size(), pem.size() - begin.size() - end.size())
                                  .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 16);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(lines[i], QString(64, u'A'));
    EXPECT_EQ(lines[15], QString(40, u'A'));
    EXPECT_EQ(pemBody(pem), body);
}

TEST(Pem, PrivateKeyFramingUsesLf)
{
    const QString pem = rsaPrivateKeyPem(QString(130, u'B'));
    EXPECT_EQ(pem,
        QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n") + QString(64, u'B') + u'\n' + QString(64, u'B')
            + u'\n' + QStringLiteral("BB") + QStringLiteral("\n-----END RSA PRIVATE KEY-----"));
}

TEST(Pem, SplitEveryKeepsTheShortRest)
{
    EXPECT_EQ(splitEvery(QStringLiteral("abcdefg"), 3), QStringList({"abc", "def", "g"}));
    EXPECT_EQ(splitEvery(QStringLiteral("abcdef"), 3), QStringList({"abc", "def"}));
    EXPECT_TRUE(splitEvery(QString(), 3).isEmpty());
}

TEST(TlsIdentity, StoredTextsAreBareBase64)
{
    static const QRegularExpression kBase64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    EXPECT_TRUE(kBase64.match(generated().privateKey).hasMatch());
    EXPECT_TRUE(kBase64.match(generated().certificate).hasMatch());
    EXPECT_FALSE(derOf(generated().privateKey).isEmpty());
    EXPECT_FALSE(derOf(generated().certificate).isEmpty());
}

TEST(TlsIdentity, FingerprintIsTheSha1OfTheDer)
{
    const StoredSecurityContext& context = generated();
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{40}$"));
    EXPECT_TRUE(kHex.match(context.certificateHash).hasMatch()) << context.certificateHash.toStdString();
    EXPECT_EQ(context.certificateHash,
        QString::fromLatin1(QCryptographicHash::hash(derOf(context.certificate), QCryptographicHash::Sha1).toHex()));
    EXPECT_EQ(certificateFingerprint(context.certificate), context.certificateHash);
    EXPECT_EQ(certificateFingerprint(certificatePem(context.certificate)), context.certificateHash);
    EXPECT_EQ(QString::fromLatin1(sslCertificate(context).digest(QCryptographicHash::Sha1).toHex()),
        context.certificateHash);
}

TEST(TlsIdentity, CertificateReadsBackWithItsFields)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const QSslCertificate cert = sslCertificate(generated());
    ASSERT_FALSE(cert.isNull());
    EXPECT_EQ(cert.version(), QByteArray("3"));
    EXPECT_EQ(cert.serialNumber(), QByteArray("01"));
    EXPECT_TRUE(cert.isSelfSigned());
    EXPECT_EQ(cert.subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("Couchwave")});
    EXPECT_EQ(cert.issuerInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("Couchwave")});
    for (const auto attribute : {QSslCertificate::Organization, QSslCertificate::OrganizationalUnitName,
             QSslCertificate::LocalityName, QSslCertificate::StateOrProvinceName, QSslCertificate::CountryName})
        EXPECT_EQ(cert.subjectInfo(attribute), QStringList{QString()});
    EXPECT_TRUE(cert.extensions().isEmpty());
    EXPECT_GE(cert.effectiveDate(), before);
    EXPECT_LE(cert.effectiveDate(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(cert.effectiveDate().secsTo(cert.expiryDate()), 15330LL * 86400);
    EXPECT_EQ(cert.publicKey().algorithm(), QSsl::Rsa);
    EXPECT_EQ(cert.publicKey().length(), 2048);

    const QByteArray der = derOf(generated().certificate);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, der.size());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(X509_get_signature_nid(x), NID_sha256WithRSAEncryption);
    // Qt sorts the attributes; their order in the certificate is read here.
    const X509_NAME* subject = X509_get_subject_name(x);
    std::vector<int> order;
    for (int i = 0; i < X509_NAME_entry_count(subject); ++i)
        order.push_back(OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(subject, i))));
    EXPECT_EQ(order, std::vector<int>({NID_commonName, NID_organizationName, NID_organizationalUnitName,
                         NID_localityName, NID_stateOrProvinceName, NID_countryName}));
    X509_free(x);
}

TEST(TlsIdentity, PrivateKeyIsPkcs1AndMatchesTheCertificate)
{
    const QByteArray der = derOf(generated().privateKey);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    ASN1_SEQUENCE_ANY* seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, der.size());
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(sk_ASN1_TYPE_num(seq), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ASN1_TYPE_get(sk_ASN1_TYPE_value(seq, i)), V_ASN1_INTEGER) << i;
    EXPECT_EQ(ASN1_INTEGER_get(sk_ASN1_TYPE_value(seq, 0)->value.integer), 0);
    EXPECT_EQ(ASN1_INTEGER_get(sk_ASN1_TYPE_value(seq, 2)->value.integer), 65537);
    sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);

    const QSslKey key = sslPrivateKey(generated());
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(key.type(), QSsl::PrivateKey);
    EXPECT_EQ(key.length(), 2048);

    const QByteArray certDer = derOf(generated().certificate);
    const unsigned char* cp = reinterpret_cast<const unsigned char*>(certDer.constData());
    X509* x = d2i_X509(nullptr, &cp, certDer.size());
    const unsigned char* kp = reinterpret_cast<const unsigned char*>(der.constData());
    EVP_PKEY* pkey = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &kp, der.size());
    ASSERT_NE(x, nullptr);
    ASSERT_NE(pkey, nullptr);
    EXPECT_EQ(X509_check_private_key(x, pkey), 1);
    EVP_PKEY_free(pkey);
    X509_free(x);
}

TEST(TlsIdentity, EachGenerationIsNew)
{
    const StoredSecurityContext other = generateSecurityContext(QStringLiteral("Couchwave"));
    EXPECT_NE(other.certificateHash, generated().certificateHash);
    EXPECT_NE(other.privateKey, generated().privateKey);
}

TEST(TlsIdentity, LoadReadsTheThreeKeysAndNeedsEach)
{
    test::TempConfigHome home;
    auto store = PreferencesStore::open();
    runTask(store->setString(QStringLiteral("key"), generated().privateKey));
    runTask(store->setString(QStringLiteral("cert"), generated().certificate));
    EXPECT_THROW((void)loadSecurityContext(*store), TlsIdentityError);
    runTask(store->setString(QStringLiteral("fingerprint"), generated().certificateHash));
    EXPECT_EQ(loadSecurityContext(*store), generated());
}

} // namespace
} // namespace couchwave
