#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/notifier.h"
#include "discovery/running_server.h"
#include "net/http_router.h"
#include "net/http_server.h"
#include "net/rate_limiter.h"
#include "protocol/server_state.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

class ApiClient;

// The API's per-address rate limiters. They belong to the server's owner, not to one run of
// the server, so a client's spent budget stays spent across restarts.
struct ServerLimiters
{
    explicit ServerLimiters(Clock& clock)
        : info(60, clock), pair(10, clock), files(20, clock), open(20, clock)
    {
    }
    RateLimiter info;
    RateLimiter pair;
    RateLimiter files;
    RateLimiter open;
};

// What one run of the server is started with; fixed for that run.
struct ServerRun
{
    QString alias;
    QString fingerprint;
    int port = 0;
    ServerLimiters& limiters;
};

// The settings the server starts from.
struct ServerSettings
{
    QString deviceName;
    int port = 0;
    bool mdnsScan = true;
};

// What the server needs from the rest of the application: the identity, the settings, the
// routes and the mDNS service. The application wires the real one; tests their own.
class ServerEnvironment
{
public:
    virtual ~ServerEnvironment() = default;
    virtual StoredSecurityContext securityContext() const = 0;
    virtual ServerSettings serverSettings() const = 0;
    virtual QString defaultDeviceName() const = 0;
    // The device routes, then the media routes.
    virtual void registerRoutes(HttpRouter& router, const ServerRun& run) = 0;
    // Starts advertising on the port, then browsing; not awaited, failures are its own.
    virtual void startMdns(int port) = 0;
    virtual QCoro::Task<void> stopMdns() = 0;
    // A line for the in-app network log (what the diagnostics page shows).
    virtual void logNetwork(const QString& line) { Q_UNUSED(line); }
};

// The owner of the HTTPS server: start (which counts only once the server answers its own
// readiness probe), stop and restart. Its state is the running server, or none. Start, stop
// and restart run one after another, never interleaved.
class ServerNotifier : public Notifier<std::optional<ServerState>>, public RunningServer
{
public:
    static constexpr int kDefaultPort = 41286;
    static constexpr int kReadyAttempts = 20;

    explicit ServerNotifier(ServerEnvironment& environment, Clock& clock,
                            QObject* parent = nullptr);
    ~ServerNotifier() override;

    std::optional<int> runningPort() const override
    {
        return state() ? std::optional<int>(state()->port) : std::nullopt;
    }

    // None, without doing anything, when a server already runs. Throws when binding or the
    // readiness probe fails; the state then stays none.
    QCoro::Task<std::optional<ServerState>> start(QString alias, int port);
    QCoro::Task<std::optional<ServerState>> startFromSettings();
    QCoro::Task<void> stop();
    QCoro::Task<std::optional<ServerState>> restart(QString alias, int port);
    QCoro::Task<std::optional<ServerState>> restartFromSettings();

    // The running server's state; throws when none runs.
    const ServerState& currentState() const;
    // Replaces the state by what `change` makes of it, and publishes it.
    void updateState(const std::function<std::optional<ServerState>(const std::optional<ServerState>&)>& change);

    ServerLimiters& limiters() { return m_limiters; }

    // The limits of the HTTP layer for the servers started from now on.
    void setServerLimits(HttpServerLimits limits) { m_serverLimits = limits; }

private:
    class Turn;
    QCoro::Task<Turn> takeTurn();
    void endTurn();

    QCoro::Task<std::optional<ServerState>> startNow(QString alias, int port);
    QCoro::Task<void> stopNow();
    void dropServer();

    ServerEnvironment& m_environment;
    const Clock& m_clock;
    ServerLimiters m_limiters;
    HttpServerLimits m_serverLimits;
    std::unique_ptr<HttpServer> m_server;
    bool m_busy = false;
    std::deque<OneShot<bool>> m_waiting;
};

// The status of the info and hello routes' "Self-discovered" answer to their own instance:
// how the server proves it is ready and finds that a port is its own.
inline constexpr int kSelfDiscoveredStatus = 412;

// Waits until the server on 127.0.0.1:port answers its own info route with 412, the proof
// that it is this instance with this identity: up to 20 attempts, 50 ms apart. Throws
// "HTTPS server did not become ready: {last failure}".
QCoro::Task<void> awaitServerReady(const StoredSecurityContext& identity, int port, const Clock& clock);

// True when the server at 127.0.0.1:port answers the info route with 412 (it is our own).
QCoro::Task<bool> probeOwnServer(ApiClient& probeHttp, QString fingerprint, int port);

} // namespace couchwave
