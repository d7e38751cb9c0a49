#include "net/api_clients.h"

#include "core/core_providers.h"
#include "core/tls_identity.h"
#include "net/fingerprint_registry.h"

namespace couchwave {

TlsCredentials tlsCredentials(const StoredSecurityContext& identity)
{
    return {sslCertificate(identity), sslPrivateKey(identity)};
}

TlsCredentialsSource tlsCredentialsOnFirstUse(const StoredSecurityContext& identity)
{
    auto read = std::make_shared<std::optional<TlsCredentials>>();
    return [identity, read] {
        if (!*read)
            *read = tlsCredentials(identity);
        return **read;
    };
}

std::unique_ptr<ApiClient> createApiClient(std::chrono::milliseconds connectLimit, TlsCredentialsSource identity,
                                           std::shared_ptr<FingerprintRegistry> registry,
                                           std::optional<std::chrono::milliseconds> receiveLimit,
                                           UnpinnedRequests unpinned, bool keepConnections)
{
    return std::make_unique<ApiClient>(std::move(identity), std::move(registry),
                                       ApiClientLimits{connectLimit, connectLimit, receiveLimit, keepConnections}, unpinned);
}

ApiClients::ApiClients(const StoredSecurityContext& identity, std::shared_ptr<FingerprintRegistry> registry)
    : m_registry(std::move(registry))
    // Read once, at the first request of any of the three.
    , m_credentials(tlsCredentialsOnFirstUse(identity))
    // A device's probes come tens of seconds apart, and every nearby device has them: a TLS
    // connection kept between them would cost each device a few hundred KB for little.
    , m_probe(createApiClient(kProbeLimit, m_credentials, m_registry, kProbeLimit, UnpinnedRequests::takeExpected, false))
    , m_mediaState(createApiClient(kProbeLimit, m_credentials, m_registry, kProbeLimit))
    , m_command(createApiClient(kCommandConnectLimit, m_credentials, m_registry))
{
}

std::unique_ptr<FingerprintRegistry> createPeerFingerprintRegistry(StateContainer& container)
{
    return std::make_unique<FingerprintRegistry>(container.read(clockProvider));
}

std::unique_ptr<ApiClients> createApiClients(StateContainer& container)
{
    // The registry is made first, so it outlives the clients; they share it without owning it.
    FingerprintRegistry& registry = container.read(peerFingerprintRegistryProvider);
    return std::make_unique<ApiClients>(container.read(securityContextProvider).state(),
        std::shared_ptr<FingerprintRegistry>(std::shared_ptr<void>(), &registry));
}

QUrl apiUrl(const QString& path, const QString& host, int port)
{
    // Built by its parts: a host with a path or a query in it makes the URL invalid instead
    // of sending the request elsewhere.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(path);
    return url;
}

} // namespace couchwave
