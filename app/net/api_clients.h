#pragma once

#include "core/device_records.h"
#include "core/state_container.h"
#include "net/api_client.h"

#include <memory>

namespace couchwave {

// The three clients through which this device calls the API of others. They present this
// device's identity and share one FingerprintRegistry.
class ApiClients
{
public:
    static constexpr std::chrono::milliseconds kProbeLimit{2'000};
    // "No limit" for connecting and sending of commands, which set their own receive limits.
    static constexpr std::chrono::milliseconds kCommandConnectLimit{30LL * 24 * 3600 * 1000};

    ApiClients(const StoredSecurityContext& identity, std::shared_ptr<FingerprintRegistry> registry);

    // Probes and the server's self-check: 2 s to connect, send and receive. The only client
    // whose unpinned requests take what the registry expects at the endpoint.
    ApiClient& probeHttp() { return *m_probe; }
    // Media-state queries: 2 s to connect, send and receive.
    ApiClient& mediaStateHttp() { return *m_mediaState; }
    // Every other request; each sets its own receive limit where it needs one. Requests to a
    // paired device are pinned to its record's fingerprint.
    ApiClient& commandHttp() { return *m_command; }

    const std::shared_ptr<FingerprintRegistry>& registry() const { return m_registry; }

private:
    std::shared_ptr<FingerprintRegistry> m_registry;
    TlsCredentialsSource m_credentials;
    std::unique_ptr<ApiClient> m_probe;
    std::unique_ptr<ApiClient> m_mediaState;
    std::unique_ptr<ApiClient> m_command;
};

// The fingerprints seen and expected of peers, for the life of the process.
std::unique_ptr<FingerprintRegistry> createPeerFingerprintRegistry(StateContainer& container);
inline constexpr Provider<FingerprintRegistry> peerFingerprintRegistryProvider{"peerFingerprintRegistryProvider",
    &createPeerFingerprintRegistry};

// The clients over this device's identity and the peers' registry. The identity does not
// change while the application runs, so they are made once.
std::unique_ptr<ApiClients> createApiClients(StateContainer& container);
inline constexpr Provider<ApiClients> apiClientsProvider{"apiClientsProvider", &createApiClients};

// The identity in the form the TLS sockets take.
TlsCredentials tlsCredentials(const StoredSecurityContext& identity);
// The same, read once, when a client first asks for it.
TlsCredentialsSource tlsCredentialsOnFirstUse(const StoredSecurityContext& identity);

// A client with these limits: connect and send `connectLimit`, receive `receiveLimit`; its
// connections end with their answer unless `keepConnections`.
std::unique_ptr<ApiClient> createApiClient(std::chrono::milliseconds connectLimit, TlsCredentialsSource identity,
                                           std::shared_ptr<FingerprintRegistry> registry,
                                           std::optional<std::chrono::milliseconds> receiveLimit = std::nullopt,
                                           UnpinnedRequests unpinned = UnpinnedRequests::acceptAny,
                                           bool keepConnections = true);

// "https://" host ":" port and the path.
QUrl apiUrl(const QString& path, const QString& host, int port);

} // namespace couchwave
