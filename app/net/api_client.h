#pragma once

#include "net/api_client_connection.h"
#include "net/tls_credentials.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>

namespace couchwave {

// The time limits of a client, each measured by its own timer. None means no limit.
struct ApiClientLimits
{
    ApiClientConnection::Limit connect;
    ApiClientConnection::Limit send;
    ApiClientConnection::Limit receive;
    // Whether a connection is kept for the endpoint's next request (for kIdleClose) or ends
    // with its answer.
    bool keepConnections = true;
};

struct ApiRequest
{
    QByteArray method = "GET";
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    // Replaces the client's receive limit for this request when given.
    ApiClientConnection::Limit receiveLimit;
    // The one fingerprint the peer must present; none accepts any certificate (or, on a
    // client that takes expectations, what the registry expects at the endpoint).
    std::optional<QString> pin;
    // Bounds the whole request when given, counted from its start: connecting, sending and
    // waiting for the answer all end by then, and a request whose sender has given up on it is
    // never written, however late the peer takes the connection.
    ApiClientConnection::Limit deliveryLimit;

    static ApiRequest get(QUrl url) { return {"GET", std::move(url), {}, {}, std::nullopt, std::nullopt}; }
    static ApiRequest postJson(QUrl url, QByteArray json, ApiClientConnection::Limit receiveLimit = std::nullopt)
    {
        return {"POST", std::move(url), std::move(json), "application/json", receiveLimit, std::nullopt};
    }
    ApiRequest pinnedTo(std::optional<QString> fingerprint) &&
    {
        pin = std::move(fingerprint);
        return std::move(*this);
    }
};

// This device's credentials for a client, asked for at its first request: reading them
// starts the TLS library, which nothing before that needs.
using TlsCredentialsSource = std::function<TlsCredentials()>;

// Where an unpinned request's pin comes from.
enum class UnpinnedRequests {
    acceptAny,
    // What the registry expects at the endpoint when the request starts: the discovery probes.
    takeExpected,
};

// The HTTPS client for the API of other devices. It presents this device's certificate,
// trusts no authority and decides every peer certificate by its fingerprint, against the
// pin of the request that opened the connection: exactly the request's own fingerprint when
// it has one. A connection only serves later requests with that same pin, so a peer that
// was accepted for one fingerprint never receives a request pinned to another.
//
// Written on our own HTTP layer rather than QNetworkAccessManager: QNAM has a single
// inactivity timeout (no separate connect, send and receive limits), keys its connection
// pool by host alone (not by the pin a connection was verified against), and runs its HTTP
// work on a thread of its own.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectionsPerPeer = 6;
    static constexpr std::chrono::milliseconds kIdleClose{15'000};

    ApiClient(TlsCredentials identity, std::shared_ptr<FingerprintRegistry> registry, ApiClientLimits limits,
              UnpinnedRequests unpinned = UnpinnedRequests::acceptAny, QObject* parent = nullptr);
    ApiClient(TlsCredentialsSource identity, std::shared_ptr<FingerprintRegistry> registry, ApiClientLimits limits,
              UnpinnedRequests unpinned = UnpinnedRequests::acceptAny, QObject* parent = nullptr);
    ~ApiClient() override;

    // Completes with an answer in 200..299; anything else throws RequestError (a status
    // outside that range carries the answer).
    QCoro::Task<ApiResponse> send(ApiRequest request);

    const ApiClientLimits& limits() const { return m_limits; }
    const std::shared_ptr<FingerprintRegistry>& registry() const { return m_registry; }
    // Open connections to the endpoint, busy or idle.
    int openConnections(const QString& host, int port) const;
    // Endpoints with a connection or a waiting request.
    int endpointCount() const { return int(m_endpoints.size()); }
    // Closes every connection.
    void closeAll();

private:
    struct Idle
    {
        ApiClientConnection* connection;
        QString pinKey;
        std::shared_ptr<QTimer> timer;
    };
    struct Endpoint
    {
        int open = 0;
        QList<Idle> idle;
        std::deque<OneShot<bool>> waiters;
    };

    QSet<QString> pinsOf(const ApiRequest& request, const QString& host, int port) const;
    ApiClientConnection* takeIdle(Endpoint& endpoint, const QString& pinKey);
    bool evictIdle(Endpoint& endpoint);
    void release(const QString& endpointKey, ApiClientConnection* connection, const QString& pinKey, bool reusable);
    void forget(const QString& endpointKey, ApiClientConnection* connection);
    void wakeOne(Endpoint& endpoint);
    static bool isUnused(const Endpoint& endpoint);
    void dropIfUnused(const QString& endpointKey);

    // The connections' TLS settings, made at the first request.
    const QSslConfiguration& tls();

    TlsCredentialsSource m_identity;
    std::optional<QSslConfiguration> m_tls;
    std::shared_ptr<FingerprintRegistry> m_registry;
    ApiClientLimits m_limits;
    UnpinnedRequests m_unpinned;
    QHash<QString, Endpoint> m_endpoints;
};

} // namespace couchwave
