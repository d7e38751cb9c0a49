/*
 * Sends HTTPS requests over pooled TLS connections whose peer certificates are checked against
 * fingerprint pins. Connections are grouped per host:port endpoint and capped at
 * kConnectionsPerPeer. An idle connection is reused only for a request with the same pin set. send
 * takes an idle connection, opens a new one, or queues a one-shot waiter until release frees a
 * slot. After the exchange, release either parks the connection as idle with a close timer or
 * deletes it and wakes the next waiter. Endpoints that hold no connections and no waiters are
 * erased.
 */
#include "net/api_client.h"

#include "net/tls_configuration.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>

#include <algorithm>

namespace couchwave {

namespace {

QSslConfiguration clientTls(const TlsCredentials& identity)
{
    QSslConfiguration tls = baseTlsConfiguration(identity);
    // No authority is trusted, so every peer certificate goes to the fingerprint decision.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Every connection makes a full handshake, so every one shows its certificate.
    tls.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    // No ALPN protocols are offered; serializeRequest writes HTTP/1.1 by hand.
    tls.setAllowedNextProtocols({});
    return tls;
}

QString pinKeyOf(const QSet<QString>& pins)
{
    // Sorting makes the key independent of set order, so equal pin sets give equal keys: {b, a}
    // gives "a,b".
    QStringList sorted(pins.begin(), pins.end());
    sorted.sort();
    return sorted.join(QLatin1Char(','));
}

QByteArray serializeRequest(const ApiRequest& request, const QString& host, int port, bool keepAlive)
{
    // An empty path is sent as "/", and the query is appended in its encoded form.
    QByteArray target = request.url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (request.url.hasQuery())
        target += '?' + request.url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray out = request.method + ' ' + target + " HTTP/1.1\r\n";
    out += "Host: " + host.toUtf8() + ':' + QByteArray::number(port) + "\r\n";
    out += "Accept: application/json\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    if (!request.contentType.isEmpty())
        out += "Content-Type: " + request.contentType + "\r\n";
    // POST and PUT always carry Content-Length, even when it is 0, so the server knows the body is
    // empty.
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT")
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    out += "\r\n";
    out += request.body;
    return out;
}

ApiClientConnection::Limit remainingOf(const ApiClientConnection::Limit& limit, const QElapsedTimer& started)
{
    if (!limit)
        return std::nullopt;
    // The remaining time is clamped at zero. Example: a 500 ms limit after 700 ms gives 0 ms, not
    // -200 ms.
    return std::max(std::chrono::milliseconds(0), *limit - std::chrono::milliseconds(started.elapsed()));
}

} // namespace

ApiClient::ApiClient(TlsCredentials identity, std::shared_ptr<FingerprintRegistry> registry, ApiClientLimits limits,
                     UnpinnedRequests unpinned, QObject* parent)
    : ApiClient([identity = std::move(identity)] { return identity; }, std::move(registry), limits, unpinned, parent)
{
}

ApiClient::ApiClient(TlsCredentialsSource identity, std::shared_ptr<FingerprintRegistry> registry,
                     ApiClientLimits limits, UnpinnedRequests unpinned, QObject* parent)
    : QObject(parent)
    , m_identity(std::move(identity))
    , m_registry(std::move(registry))
    , m_limits(limits)
    , m_unpinned(unpinned)
{
}

ApiClient::~ApiClient()
{
    // Only idle connections are closed here. Connections in use have this object as their Qt
    // parent.
    closeAll();
}

const QSslConfiguration& ApiClient::tls()
{
    // The configuration is built from the identity source on first use and kept in m_tls.
    if (!m_tls)
        m_tls = clientTls(m_identity());
    return *m_tls;
}

int ApiClient::openConnections(const QString& host, int port) const
{
    return m_endpoints.value(endpointKey(host, port)).open;
}

void ApiClient::closeAll()
{
    for (auto& endpoint : m_endpoints) {
        for (const Idle& idle : std::as_const(endpoint.idle)) {
            // Closed now, not at the next pass of the loop: the peer's slot is free at once.
            idle.connection->close();
            idle.connection->deleteLater();
        }
        // `open` counts both busy and idle connections, so only the idle ones are subtracted here.
        endpoint.open -= int(endpoint.idle.size());
        endpoint.idle.clear();
    }
    // Endpoints that still hold busy connections or live waiters stay.
    m_endpoints.removeIf([](const auto& entry) { return isUnused(entry.value()); });
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    using Kind = RequestError::Kind;
    QPointer<ApiClient> self(this);
    const QString host = request.url.host();
    // A URL without a port uses 443.
    const int port = request.url.port(443);
    const QString key = endpointKey(host, port);
    const QSet<QString> pins = pinsOf(request, host, port);
    const QString pinKey = pinKeyOf(pins);
    const ApiClientLimits limits = m_limits;
    // A delivery limit, when the request gives one, bounds the whole connect phase in place of the
    // default connect limit.
    const ApiClientConnection::Limit connectLimit = request.deliveryLimit ? request.deliveryLimit : limits.connect;
    QElapsedTimer started;
    started.start();

    // A connection verified under this pin, a new one within the cap, or a wait for a slot.
    ApiClientConnection* connection = nullptr;
    bool fresh = false;
    while (connection == nullptr) {
        // The endpoint is looked up again on each round, because dropIfUnused may have erased it
        // while this request waited.
        Endpoint& endpoint = self->m_endpoints[key];
        if ((connection = takeIdle(endpoint, pinKey)))
            break;
        // At the cap, an idle connection under another pin is evicted to make room. The request
        // queues only when nothing is idle.
        if (endpoint.open < kConnectionsPerPeer || evictIdle(endpoint)) {
            connection = new ApiClientConnection(tls(), host, quint16(port), pins, m_registry, this);
            // The connection is counted from now, before its handshake, so the cap also holds
            // while connections are opening.
            endpoint.open += 1;
            fresh = true;
            break;
        }
        OneShot<bool> slot;
        endpoint.waiters.push_back(slot);
        const auto slotLimit = remainingOf(connectLimit, started);
        auto waitingForSlot = slot.wait(slotLimit);
        // The wait yields true when wakeOne grants a slot, or nothing when the remaining connect
        // time runs out. A granted request loops again, because the freed slot or idle connection
        // has to be claimed anew.
        const auto granted = co_await waitingForSlot;
        if (!self)
            throw RequestError(Kind::Cancelled, QStringLiteral("Request cancelled"));
        if (!granted)
            throw RequestError(Kind::ConnectTimeout, QStringLiteral("Connecting to %1 timed out").arg(key));
    }

    QPointer<ApiClientConnection> guard(connection);
    if (fresh) {
        // Named, not a temporary of the co_await expression: GCC 12 mismanages the lifetime of
        // such temporaries across the suspension.
        OneShot<ConnectionOutcome> opening = connection->open(remainingOf(connectLimit, started));
        auto waitingToOpen = opening.wait();
        const auto opened = co_await waitingToOpen;
        if (!self)
            throw RequestError(Kind::Cancelled, QStringLiteral("Request cancelled"));
        if (!opened || opened->error) {
            // A failed open still frees its slot and wakes a waiter. Passing reusable=false
            // deletes the connection.
            release(key, guard, pinKey, false);
            // An empty outcome, meaning the open was abandoned, is reported as a cancellation.
            throw opened ? *opened->error : RequestError(Kind::Cancelled, QStringLiteral("Request cancelled"));
        }
    }

    auto receiveLimit = request.receiveLimit ? request.receiveLimit : limits.receive;
    // With a delivery limit, sending gets only what connecting left of it. Example: a 2000 ms
    // limit with 1500 ms spent connecting leaves 500 ms.
    const auto sendLimit = request.deliveryLimit ? remainingOf(request.deliveryLimit, started) : limits.send;
    // Nor does it wait for an answer past that limit, so a request given up on frees its
    // connection slot then.
    if (sendLimit && (!receiveLimit || *receiveLimit > *sendLimit))
        receiveLimit = sendLimit;
    // The delivery limit was used up while connecting. The connection is returned as reusable, and
    // nothing is sent.
    if (sendLimit && sendLimit->count() == 0) {
        release(key, guard, pinKey, true);
        throw RequestError(Kind::SendTimeout, QStringLiteral("Sending to %1 timed out").arg(key));
    }
    OneShot<ConnectionOutcome> exchanging = connection->exchange(
        serializeRequest(request, host, port, limits.keepConnections), request.method == "HEAD", sendLimit, receiveLimit);
    auto waitingForAnswer = exchanging.wait();
    const auto outcome = co_await waitingForAnswer;
    if (!self)
        throw RequestError(Kind::Cancelled, QStringLiteral("Request cancelled"));
    // The connection is released before any error is thrown, so every path frees its slot. It is
    // kept only when the exchange reports it reusable.
    release(key, guard, pinKey, outcome && outcome->reusable);
    if (!outcome)
        throw RequestError(Kind::Cancelled, QStringLiteral("Request cancelled"));
    if (outcome->error)
        throw *outcome->error;
    ApiResponse response = *outcome->response;
    // Any status outside 2xx throws a Status error that carries the response.
    if (response.status < 200 || response.status > 299)
        throw RequestError(Kind::Status, QStringLiteral("Status %1 from %2").arg(response.status).arg(key), response);
    co_return response;
}

QSet<QString> ApiClient::pinsOf(const ApiRequest& request, const QString& host, int port) const
{
    // An explicit pin takes precedence and is compared in lower case.
    if (request.pin)
        return {request.pin->toLower()};
    // Otherwise, in takeExpected mode, the registry's expected fingerprints for this endpoint
    // apply; in any other mode, an empty set.
    if (m_unpinned == UnpinnedRequests::takeExpected)
        return m_registry->expectedFor(host, port);
    return {};
}

ApiClientConnection* ApiClient::takeIdle(Endpoint& endpoint, const QString& pinKey)
{
    for (qsizetype i = 0; i < endpoint.idle.size(); ++i) {
        if (endpoint.idle[i].pinKey != pinKey)
            continue;
        ApiClientConnection* connection = endpoint.idle.takeAt(i).connection;
        if (connection->isUsable())
            return connection;
        // Closed by the peer meanwhile: drop it and look further.
        endpoint.open -= 1;
        connection->deleteLater();
        // Steps back one index, because takeAt shifted the remaining entries down.
        --i;
    }
    return nullptr;
}

bool ApiClient::evictIdle(Endpoint& endpoint)
{
    if (endpoint.idle.isEmpty())
        return false;
    // The slot of an idle connection under another pin is worth more to a waiting request.
    endpoint.idle.takeFirst().connection->deleteLater();
    endpoint.open -= 1;
    return true;
}

void ApiClient::release(const QString& key, ApiClientConnection* connection, const QString& pinKey, bool reusable)
{
    Endpoint& endpoint = m_endpoints[key];
    // A null connection was deleted meanwhile and its guard cleared. Its slot is freed, and the
    // count never drops below zero.
    if (connection == nullptr) {
        endpoint.open = std::max(0, endpoint.open - 1);
        wakeOne(endpoint);
        dropIfUnused(key);
        return;
    }
    // The connection is kept only when the exchange allows reuse, it is still usable, and
    // keepConnections is on. Otherwise its slot goes to the next waiter.
    if (!reusable || !connection->isUsable() || !m_limits.keepConnections) {
        endpoint.open -= 1;
        connection->deleteLater();
        wakeOne(endpoint);
        dropIfUnused(key);
        return;
    }
    // The idle record alone holds the timer, so removing the record destroys the timer and with it
    // both connections made below.
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    QPointer<ApiClientConnection> guard(connection);
    // Both the idle timeout and a lost signal drop the connection. The guard skips the drop if the
    // connection is already gone.
    const auto drop = [this, key, guard] {
        if (guard)
            forget(key, guard);
    };
    connect(timer.get(), &QTimer::timeout, this, drop);
    // The timer is the context object, so this connection ends when the timer is destroyed.
    connect(connection, &ApiClientConnection::lost, timer.get(), drop);
    timer->start(kIdleClose);
    // A waiter woken after parking can take this idle connection if its pin key matches, or evict
    // it otherwise.
    endpoint.idle.append({connection, pinKey, std::move(timer)});
    wakeOne(endpoint);
}

void ApiClient::forget(const QString& key, ApiClientConnection* connection)
{
    auto it = m_endpoints.find(key);
    if (it == m_endpoints.end())
        return;
    // A connection not found among the idle ones was already taken by a request, and nothing
    // happens.
    for (qsizetype i = 0; i < it->idle.size(); ++i) {
        if (it->idle[i].connection == connection) {
            it->idle.removeAt(i);
            it->open -= 1;
            connection->deleteLater();
            wakeOne(*it);
            dropIfUnused(key);
            return;
        }
    }
}

bool ApiClient::isUnused(const Endpoint& endpoint)
{
    // A waiter whose time ran out is closed and waits no more.
    return endpoint.open <= 0 && endpoint.idle.isEmpty()
        && std::none_of(endpoint.waiters.begin(), endpoint.waiters.end(), [](const OneShot<bool>& w) { return w.isOpen(); });
}

void ApiClient::dropIfUnused(const QString& key)
{
    // Discovery probes hundreds of addresses: an endpoint is kept only while it holds a
    // connection or a waiting request. A woken waiter resumes later and makes it anew.
    const auto it = m_endpoints.find(key);
    if (it != m_endpoints.end() && isUnused(*it))
        m_endpoints.erase(it);
}

void ApiClient::wakeOne(Endpoint& endpoint)
{
    while (!endpoint.waiters.empty()) {
        // A waiter whose wait already timed out refuses set(). It is discarded, and the next
        // waiter is tried.
        OneShot<bool> waiter = endpoint.waiters.front();
        endpoint.waiters.pop_front();
        if (waiter.set(true))
            return;
    }
}

} // namespace couchwave
