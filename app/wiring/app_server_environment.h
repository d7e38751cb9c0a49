#pragma once

#include "core/state_container.h"
#include "protocol/server_notifier.h"

namespace couchwave {

// The server's view of the running application: the identity and settings from the state
// container, the routes of this instance, and the mDNS service.
class AppServerEnvironment final : public ServerEnvironment
{
public:
    // The container outlives the environment (it owns it).
    explicit AppServerEnvironment(StateContainer& container);

    StoredSecurityContext securityContext() const override;
    ServerSettings serverSettings() const override;
    QString defaultDeviceName() const override;
    void registerRoutes(HttpRouter& router, const ServerRun& run) override;
    void startMdns(int port) override;
    QCoro::Task<void> stopMdns() override;
    void logNetwork(const QString& line) override;

private:
    StateContainer& m_container;
};

std::unique_ptr<AppServerEnvironment> createAppServerEnvironment(StateContainer& container);
inline constexpr Provider<AppServerEnvironment> serverEnvironmentProvider{"serverEnvironmentProvider",
    &createAppServerEnvironment};

} // namespace couchwave
