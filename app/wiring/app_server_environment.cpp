#include "wiring/app_server_environment.h"

#include "core/detached_task.h"
#include "core/logging.h"
#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/network_log_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/mdns_service.h"
#include "protocol/device_controller.h"
#include "protocol/media_controller.h"
#include "wiring/app_providers.h"

namespace couchwave {

AppServerEnvironment::AppServerEnvironment(StateContainer& container)
    : m_container(container)
{
}

StoredSecurityContext AppServerEnvironment::securityContext() const
{
    return m_container.read(securityContextProvider).state();
}

ServerSettings AppServerEnvironment::serverSettings() const
{
    const SettingsState& settings = m_container.read(settingsProvider).state();
    return ServerSettings{settings.deviceName, settings.port, settings.mdnsScan};
}

QString AppServerEnvironment::defaultDeviceName() const
{
    return couchwave::defaultDeviceName();
}

void AppServerEnvironment::registerRoutes(HttpRouter& router, const ServerRun& run)
{
    // The device routes first, then the media routes.
    m_container.read(deviceControllerProvider).registerRoutes(router, run);
    m_container.read(mediaControllerProvider).registerRoutes(router, run.limiters);
}

namespace {

// Failures are the mDNS service's own: it logs them and never throws.
QCoro::Task<void> advertiseThenBrowse(MdnsService* mdns, int port)
{
    auto advertising = mdns->advertise(port);
    co_await advertising;
    auto browsing = mdns->browse();
    co_await browsing;
}

} // namespace

void AppServerEnvironment::startMdns(int port)
{
    runDetached(advertiseThenBrowse(&m_container.read(mdnsServiceProvider), port), lcInit(),
        QStringLiteral("Advertising over mDNS failed:"));
}

QCoro::Task<void> AppServerEnvironment::stopMdns()
{
    MdnsService& mdns = m_container.read(mdnsServiceProvider);
    auto unadvertising = mdns.stopAdvertise();
    co_await unadvertising;
    auto unbrowsing = mdns.stopBrowse();
    co_await unbrowsing;
}

void AppServerEnvironment::logNetwork(const QString& line)
{
    m_container.read(networkLogProvider).addLine(line);
}

std::unique_ptr<AppServerEnvironment> createAppServerEnvironment(StateContainer& container)
{
    // The media routes' controller is made before the server, so it outlives it and every
    // handler it still runs. The device routes' controller reads the server, so it is made
    // after it (on the first start) and its handlers check that it still lives.
    container.read(mediaControllerProvider);
    return std::make_unique<AppServerEnvironment>(container);
}

std::unique_ptr<ServerNotifier> createServerNotifier(StateContainer& container)
{
    return std::make_unique<ServerNotifier>(container.read(serverEnvironmentProvider), container.read(clockProvider));
}

} // namespace couchwave
