#pragma once

#include "net/tls_credentials.h"

#include <memory>

using SSL_CTX = struct ssl_ctx_st;

namespace couchwave {

// The server's one TLS context, made once from this device's identity and shared by every
// connection (a context per connection would load the key and certificate again each time):
// TLS 1.3, and TLS 1.2 with the allowed suites only; no session tickets or cache, so every
// connection shows its certificate; a client certificate is asked for, not required, and any
// is accepted, since a peer certificate only ever counts by its fingerprint.
class ServerTlsContext
{
public:
    // Throws when OpenSSL refuses the certificate or the key.
    explicit ServerTlsContext(const TlsCredentials& identity);
    ~ServerTlsContext();
    ServerTlsContext(const ServerTlsContext&) = delete;
    ServerTlsContext& operator=(const ServerTlsContext&) = delete;

    SSL_CTX* native() const { return m_context; }

private:
    SSL_CTX* m_context;
};

} // namespace couchwave
