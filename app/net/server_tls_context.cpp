#include "net/server_tls_context.h"

#include "net/tls_configuration.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <string>

namespace couchwave {

namespace {

// The TLS 1.2 suites of the policy both sides share, as an OpenSSL cipher list; the TLS 1.3
// suites are OpenSSL's own (all of them AEAD with an ephemeral key exchange).
std::string tls12CipherList()
{
    std::string list;
    for (const QSslCipher& cipher : allowedCiphers()) {
        if (cipher.protocol() != QSsl::TlsV1_2)
            continue;
        if (!list.empty())
            list += ':';
        list += cipher.name().toStdString();
    }
    return list;
}

[[noreturn]] void fail(const char* what)
{
    char reason[256] = "";
    ERR_error_string_n(ERR_get_error(), reason, sizeof(reason));
    ERR_clear_error();
    throw std::runtime_error(std::string(what) + ": " + reason);
}

// Any certificate is taken: the routes decide by its fingerprint.
int acceptAnyCertificate(int, X509_STORE_CTX*)
{
    return 1;
}

void useIdentity(SSL_CTX* context, const TlsCredentials& identity)
{
    const QByteArray certificateDer = identity.certificate.toDer();
    const auto* derBytes = reinterpret_cast<const unsigned char*>(certificateDer.constData());
    X509* certificate = d2i_X509(nullptr, &derBytes, long(certificateDer.size()));
    const QByteArray keyPem = identity.privateKey.toPem();
    BIO* keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    const bool used = certificate && key && SSL_CTX_use_certificate(context, certificate) == 1
        && SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!used)
        fail("TLS identity refused");
}

} // namespace

ServerTlsContext::ServerTlsContext(const TlsCredentials& identity)
    : m_context(SSL_CTX_new(TLS_server_method()))
{
    try {
        if (!m_context)
            fail("TLS context");
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
        if (SSL_CTX_set_cipher_list(m_context, tls12CipherList().c_str()) != 1)
            fail("TLS 1.2 suites");
        // Renegotiation would let a client make the server repeat its handshake work at will.
        SSL_CTX_set_options(m_context, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
        SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_OFF);
        // SSL_OP_NO_TICKET covers TLS 1.2 only: a TLS 1.3 server sends two tickets after each
        // handshake unless told to send none, and nothing here would ever resume them.
        if (SSL_CTX_set_num_tickets(m_context, 0) != 1)
            fail("TLS 1.3 tickets");
        SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // Reads take what the socket holds, not a record header and then its body.
        SSL_CTX_set_read_ahead(m_context, 1);
        SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, acceptAnyCertificate);
        static const unsigned char kSessionContext[] = "couchwave";
        SSL_CTX_set_session_id_context(m_context, kSessionContext, sizeof(kSessionContext) - 1);
        useIdentity(m_context, identity);
    } catch (...) {
        SSL_CTX_free(m_context);
        throw;
    }
}

ServerTlsContext::~ServerTlsContext()
{
    SSL_CTX_free(m_context);
}

} // namespace couchwave
