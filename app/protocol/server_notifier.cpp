/*
 * Runs the HTTPS server and publishes its state as the notifier's value, with every start, stop
 * and restart serialized through one turn. Each public operation awaits takeTurn, which queues a
 * OneShot while busy. The returned Turn ends the turn when destroyed, and endTurn hands the turn
 * straight to the next waiter in order. startNow registers the routes, binds, and proves readiness
 * by calling its own info endpoint until the self-discovered status comes back; only then does it
 * keep the server and set the state. stopNow stops mDNS before it drops the server.
 */
#include "protocol/server_notifier.h"

#include "core/tls_identity.h"
#include "net/api_clients.h"
#include "net/http_server.h"
#include "net/server_log.h"

#include <QCoroTimer>
#include <QPointer>
#include <QUrlQuery>

#include <stdexcept>

namespace couchwave {

namespace {

using namespace std::chrono_literals;

// Used by both the readiness check and probeOwnServer.
constexpr auto kInfoPath = "/velkor/remote/info";

QUrl ownInfoUrl(const QString& fingerprint, int port)
{
    // A loopback address, so the check reaches this machine's own listener on that port.
    QUrl url = apiUrl(QString::fromLatin1(kInfoPath), QStringLiteral("127.0.0.1"), port);
    QUrlQuery query;
    // Carries the server's own certificate hash, and the answer expected for it is
    // kSelfDiscoveredStatus.
    query.addQueryItem(QStringLiteral("deviceId"), fingerprint);
    url.setQuery(query);
    return url;
}

} // namespace

// Holds the notifier's one turn; the next operation in line starts when it is dropped.
class ServerNotifier::Turn
{
public:
    explicit Turn(ServerNotifier* owner) : m_owner(owner) {}
    // The source is emptied, so only one Turn ends the turn; returning a Turn from takeTurn relies
    // on this.
    Turn(Turn&& other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn()
    {
        // Null after a move, and also when the notifier is already destroyed, so a late drop does
        // nothing.
        if (m_owner)
            m_owner->endTurn();
    }

private:
    QPointer<ServerNotifier> m_owner;
};

ServerNotifier::ServerNotifier(ServerEnvironment& environment, Clock& clock, QObject* parent)
    : Notifier(std::nullopt, parent)
    , m_environment(environment)
    , m_clock(clock)
    , m_limiters(clock)
{
}

// Destruction awaits no stop, so a running server is closed at once.
ServerNotifier::~ServerNotifier()
{
    if (m_server)
        m_server->closeForcibly();
}

QCoro::Task<ServerNotifier::Turn> ServerNotifier::takeTurn()
{
    if (m_busy) {
        OneShot<bool> mine;
        m_waiting.push_back(mine);
        auto waiting = mine.wait();
        co_await waiting;
    }
    // After a wait, endTurn has already set m_busy, so this only keeps it true.
    m_busy = true;
    co_return Turn(this);
}

void ServerNotifier::endTurn()
{
    m_busy = false;
    if (!m_waiting.empty()) {
        // Handed straight on, so nothing can slip in between.
        m_busy = true;
        OneShot<bool> next = m_waiting.front();
        m_waiting.pop_front();
        next.set(true);
    }
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::start(QString alias, int port)
{
    auto queueing = takeTurn();
    // The turn is held until this coroutine ends, including when startNow throws.
    Turn turn = co_await queueing;
    auto starting = startNow(std::move(alias), port);
    co_return co_await starting;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startFromSettings()
{
    auto queueing = takeTurn();
    Turn turn = co_await queueing;
    // Settings are read after the turn is taken, so a change made while queued is used.
    const ServerSettings settings = m_environment.serverSettings();
    auto starting = startNow(settings.deviceName, settings.port);
    co_return co_await starting;
}

QCoro::Task<void> ServerNotifier::stop()
{
    auto queueing = takeTurn();
    Turn turn = co_await queueing;
    auto stopping = stopNow();
    co_await stopping;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restart(QString alias, int port)
{
    auto queueing = takeTurn();
    Turn turn = co_await queueing;
    // Stop and start share one turn, so no other operation can run between them.
    auto stopping = stopNow();
    co_await stopping;
    auto starting = startNow(std::move(alias), port);
    co_return co_await starting;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartFromSettings()
{
    auto queueing = takeTurn();
    Turn turn = co_await queueing;
    auto stopping = stopNow();
    co_await stopping;
    const ServerSettings settings = m_environment.serverSettings();
    auto starting = startNow(settings.deviceName, settings.port);
    co_return co_await starting;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startNow(QString alias, int port)
{
    // A start while running returns none and leaves the running server as it is.
    if (state()) {
        qCInfo(lcServer) << "Server already running.";
        co_return std::nullopt;
    }
    alias = alias.trimmed();
    if (alias.isEmpty())
        alias = m_environment.defaultDeviceName();
    // Port 0 or 70000, for example, falls back to kDefaultPort, and the published state carries
    // that port.
    if (port < 1 || port > 65535)
        port = kDefaultPort;

    const StoredSecurityContext identity = m_environment.securityContext();
    HttpRouter router;
    // m_limiters belongs to the notifier, so each run gets the same limiters across restarts.
    m_environment.registerRoutes(router, ServerRun{alias, identity.certificateHash, port, m_limiters});

    qCInfo(lcServer) << "Starting server...";
    const QSslCertificate certificate = sslCertificate(identity);
    const QSslKey privateKey = sslPrivateKey(identity);
    // Thrown before anything binds.
    if (certificate.isNull() || privateKey.isNull())
        throw std::runtime_error("The stored TLS identity cannot be used");

    auto server = std::make_unique<HttpServer>(std::move(router), certificate, privateKey, m_serverLimits);
    try {
        server->bind(quint16(port));
    } catch (const BindError& e) {
        // The notice says what the system says; the log says what to do about it.
        const QString advice = QStringLiteral("Cannot listen on port %1: %2. Another program may use this port; "
                                              "choose another one under Settings, Port (the same on every device)")
                                   .arg(port)
                                   .arg(QString::fromLocal8Bit(e.what()));
        qCWarning(lcServer).noquote() << advice;
        m_environment.logNetwork(QStringLiteral("[TCP] ") + advice);
        // The original BindError is rethrown after the log.
        throw;
    }
    // Guards against the notifier being destroyed while readiness is awaited.
    QPointer<ServerNotifier> self(this);
    try {
        auto readying = awaitServerReady(identity, port, m_clock);
        co_await readying;
    } catch (...) {
        // The server is still local, so a failed readiness leaves nothing stored or published.
        server->closeForcibly();
        throw;
    }
    if (!self)
        co_return std::nullopt;

    m_server = std::move(server);
    ServerState running;
    running.httpServer = m_server.get();
    running.alias = alias;
    running.port = port;
    qCInfo(lcServer).noquote() << QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(port);
    // The state is published before mDNS starts, and mDNS runs only when the settings enable
    // mdnsScan.
    setState(running);
    if (m_environment.serverSettings().mdnsScan)
        m_environment.startMdns(port);
    co_return running;
}

QCoro::Task<void> ServerNotifier::stopNow()
{
    qCInfo(lcServer) << "Stopping server...";
    QPointer<ServerNotifier> self(this);
    auto stoppingMdns = m_environment.stopMdns();
    // mDNS stops, and is awaited, before the server is dropped.
    co_await stoppingMdns;
    if (!self)
        co_return;
    dropServer();
    // The state is cleared even when no server was running.
    setState(std::nullopt);
    qCInfo(lcServer) << "Server stopped.";
}

void ServerNotifier::dropServer()
{
    if (!m_server)
        return;
    // Connections close now, while deletion waits for the event loop.
    m_server->closeForcibly();
    // A handler of this server may be what asked for the stop.
    m_server.release()->deleteLater();
}

const ServerState& ServerNotifier::currentState() const
{
    // Throws when no server is running instead of returning an empty value.
    if (!state())
        throw std::runtime_error("Server is not running");
    return *state();
}

void ServerNotifier::updateState(const std::function<std::optional<ServerState>(const std::optional<ServerState>&)>& change)
{
    // The change gets the current value and may return none to clear it.
    setState(change(state()));
}

QCoro::Task<void> awaitServerReady(const StoredSecurityContext& identity, int port, const Clock& clock)
{
    const QUrl target = ownInfoUrl(identity.certificateHash, port);
    QString failure;
    // Up to kReadyAttempts tries, 50 ms apart. Only the last failure reaches the error.
    for (int attempt = 1; attempt <= ServerNotifier::kReadyAttempts; ++attempt) {
        // A new client each time, trusting whatever certificate answers: the 412 is the proof.
        // It connects within 500 ms; the send and receive limits keep a stuck port from
        // holding the start forever.
        ApiClient client(tlsCredentials(identity), std::make_shared<FingerprintRegistry>(clock),
                         ApiClientLimits{500ms, 2s, 2s});
        try {
            auto asking = client.send(ApiRequest::get(target));
            const ApiResponse answer = co_await asking;
            // Any answer the client returns without throwing counts as a failure; readiness is
            // proven only by kSelfDiscoveredStatus arriving in a RequestError.
            failure = QStringLiteral("Unexpected HTTPS readiness response: %1").arg(answer.status);
        } catch (const RequestError& error) {
            if (error.answer() && error.answer()->status == kSelfDiscoveredStatus) {
                // Its connection would otherwise hold one of this address's slots.
                client.closeAll();
                co_return;
            }
            failure = error.answer() ? QStringLiteral("Unexpected HTTPS readiness response: %1").arg(error.answer()->status)
                                     : error.description();
        }
        // Each client is closed before the next attempt.
        client.closeAll();
        // There is no pause after the final attempt.
        if (attempt < ServerNotifier::kReadyAttempts) {
            auto pause = QCoro::sleepFor(50ms);
            co_await pause;
        }
    }
    throw std::runtime_error(("HTTPS server did not become ready: " + failure).toStdString());
}

// A single try on the caller's client, without retries. The self-discovered status counts whether
// it comes as an answer or inside a RequestError; any other RequestError gives false.
QCoro::Task<bool> probeOwnServer(ApiClient& probeHttp, QString fingerprint, int port)
{
    try {
        auto asking = probeHttp.send(ApiRequest::get(ownInfoUrl(fingerprint, port)));
        const ApiResponse answer = co_await asking;
        co_return answer.status == kSelfDiscoveredStatus;
    } catch (const RequestError& error) {
        co_return error.answer() && error.answer()->status == kSelfDiscoveredStatus;
    }
}

} // namespace couchwave
