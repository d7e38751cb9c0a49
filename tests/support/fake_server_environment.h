#pragma once

#include "net/http_router.h"
#include "protocol/api_answers.h"
#include "protocol/server_notifier.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace couchwave::test {

// The server's surroundings in a test: an identity and settings set as fields, counted mDNS
// calls, and the routes. Unless told otherwise it serves an info route like the real one's
// readiness answer (rate limited; "Self-discovered" to its own fingerprint while
// `answersReady`, else 200); `routes` adds the test's own (a device's real routes, with
// `readinessRoute` off, since they bring their own info route).
class FakeServerEnvironment final : public ServerEnvironment
{
public:
    using Routes = std::function<void(HttpRouter&, const ServerRun&)>;

    StoredSecurityContext identity;
    ServerSettings settings{QStringLiteral("Desk"), 0, true};
    QString deviceName = QStringLiteral("Desk");
    bool readinessRoute = true;
    bool answersReady = true;
    Routes routes;
    int infoRequests = 0;
    int mdnsStarts = 0;
    int mdnsStops = 0;
    QStringList networkLog;

    StoredSecurityContext securityContext() const override { return identity; }
    ServerSettings serverSettings() const override { return settings; }
    QString defaultDeviceName() const override { return deviceName; }
    void startMdns(int) override { ++mdnsStarts; }
    void logNetwork(const QString& line) override { networkLog.append(line); }
    QCoro::Task<void> stopMdns() override
    {
        ++mdnsStops;
        co_return;
    }

    void registerRoutes(HttpRouter& router, const ServerRun& run) override
    {
        if (readinessRoute) {
            router.get(QStringLiteral("/velkor/remote/info"),
                [this, &limiters = run.limiters, fingerprint = run.fingerprint](
                    HttpRequest request) -> QCoro::Task<HttpResponse> {
                    ++infoRequests;
                    if (!limiters.info.tryAcquire(clientAddress(request)))
                        co_return jsonResponse(429, QStringLiteral("Too many requests"));
                    if (answersReady && request.queryValue(QStringLiteral("deviceId")) == fingerprint)
                        co_return jsonResponse(kSelfDiscoveredStatus, QStringLiteral("Self-discovered"));
                    co_return jsonResponse(200);
                });
        }
        if (routes)
            routes(router, run);
    }
};

} // namespace couchwave::test
