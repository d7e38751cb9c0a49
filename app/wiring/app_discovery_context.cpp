/*
 * Implements the discovery services' three context interfaces over the state container, and the
 * factories that build the probe client, the nearby-devices registry, the scans, the multicast and
 * mDNS services and the coordinator from it. The context keeps only the container reference and
 * reads providers on each call, so settings and server state are never cached; most methods
 * forward to the registry, the scans or one of the two services. The multicast and mDNS services
 * are built over discoveryContextProvider, so the context comes before them.
 * restartDiscoveryOnNetworkChanges ties network state changes to a coordinator restart that nobody
 * awaits and that logs its failures.
 */
#include "wiring/app_discovery_context.h"

#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/mdns_service.h"
#include "discovery/multicast_service.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_scans.h"
#include "discovery/probe_client.h"
#include "net/api_clients.h"
#include "protocol/server_notifier.h"
#include "wiring/app_server_environment.h"

#include <QPointer>

namespace couchwave {

AppDiscoveryContext::AppDiscoveryContext(StateContainer& container)
    : m_container(container)
{
}

NearbyDevicesNotifier& AppDiscoveryContext::registry() const
{
    return m_container.read(nearbyDevicesProvider);
}

NearbyScans& AppDiscoveryContext::scans() const
{
    return m_container.read(nearbyScansProvider);
}

MulticastService& AppDiscoveryContext::multicast() const
{
    return m_container.read(multicastServiceProvider);
}

MdnsService& AppDiscoveryContext::mdns() const
{
    return m_container.read(mdnsServiceProvider);
}

bool AppDiscoveryContext::discoverable() const
{
    return registry().isDiscoveryEnabled();
}

std::optional<int> AppDiscoveryContext::runningServerPort() const
{
    // A stopped server has no state, so this gives nullopt; restartMulticast uses that as "not
    // running".
    const std::optional<ServerState>& server = m_container.read(serverProvider).state();
    if (!server)
        return std::nullopt;
    return server->port;
}

int AppDiscoveryContext::portSetting() const
{
    return m_container.read(settingsProvider).state().port;
}

QString AppDiscoveryContext::ownFingerprint() const
{
    return m_container.read(securityContextProvider).state().certificateHash;
}

std::optional<int> AppDiscoveryContext::multicastPortSetting() const
{
    return m_container.read(settingsProvider).state().multicastPort;
}

QString AppDiscoveryContext::multicastGroup() const
{
    return m_container.read(settingsProvider).state().multicastGroup;
}

void AppDiscoveryContext::markUdpSighting(const QString& fingerprint)
{
    registry().markSighting(fingerprint, PresenceSource::udp);
}

// Only waits for the registry's handshake with the announcer; the handshake's outcome is not
// passed back.
QCoro::Task<void> AppDiscoveryContext::verifyAnnouncer(QString ip, int port, QString expectedFingerprint)
{
    auto handshake = registry().connectAnnouncer(ip, port, expectedFingerprint);
    co_await handshake;
}

QCoro::Task<bool> AppDiscoveryContext::removeAnnouncer(QString ip, QString fingerprint)
{
    // Gives back whatever the registry's exit-announce check reports as removed.
    auto checking = registry().onExitAnnounce(ip, fingerprint);
    const bool removed = co_await checking;
    co_return removed;
}

QString AppDiscoveryContext::deviceName() const
{
    return m_container.read(settingsProvider).state().deviceName;
}

QStringList AppDiscoveryContext::localIps() const
{
    return m_container.read(networkStateProvider).state().localIps;
}

QCoro::Task<std::optional<Device>> AppDiscoveryContext::connectEndpoint(QString ip, int port,
    std::optional<QString> expectedFingerprint)
{
    auto handshake = registry().connectEndpoint(ip, port, expectedFingerprint);
    std::optional<Device> device = co_await handshake;
    co_return device;
}

std::optional<Device> AppDiscoveryContext::deviceByFingerprint(const std::optional<QString>& fingerprint) const
{
    return registry().deviceByFingerprint(fingerprint);
}

void AppDiscoveryContext::markMdnsSighting(const QString& fingerprint)
{
    registry().markSighting(fingerprint, PresenceSource::mdns);
}

void AppDiscoveryContext::onMdnsLost(const QString& fingerprint, const QString& ip, int port)
{
    registry().onMdnsLost(fingerprint, ip, port);
}

bool AppDiscoveryContext::mdnsScanEnabled() const
{
    return m_container.read(settingsProvider).state().mdnsScan;
}

bool AppDiscoveryContext::multicastScanEnabled() const
{
    return m_container.read(settingsProvider).state().multicastScan;
}

bool AppDiscoveryContext::fullNetScanEnabled() const
{
    return m_container.read(settingsProvider).state().fullNetScan;
}

QString AppDiscoveryContext::scanIpRange() const
{
    // An unset range gives an empty string.
    return m_container.read(settingsProvider).state().scanIpRange.value_or(QString());
}

bool AppDiscoveryContext::scanningNow() const
{
    return registry().state().scanningNow;
}

void AppDiscoveryContext::setScanning(bool scanning)
{
    registry().setScanning(scanning);
}

QCoro::Task<void> AppDiscoveryContext::advertise(int port)
{
    auto advertising = mdns().advertise(port);
    co_await advertising;
}

QCoro::Task<void> AppDiscoveryContext::stopAdvertise()
{
    auto stopping = mdns().stopAdvertise();
    co_await stopping;
}

QCoro::Task<void> AppDiscoveryContext::browse()
{
    auto browsing = mdns().browse();
    co_await browsing;
}

QCoro::Task<void> AppDiscoveryContext::stopBrowse()
{
    auto stopping = mdns().stopBrowse();
    co_await stopping;
}

QCoro::Task<bool> AppDiscoveryContext::restartMulticast()
{
    MulticastService& service = multicast();
    // The next interface list is read fresh: the network has just changed.
    service.forgetInterfaces();
    // With discovery off or multicast scanning disabled, the listener is stopped and false is
    // returned, without any recheck or announce.
    if (!discoverable() || !multicastScanEnabled()) {
        auto stopping = service.stopListener();
        co_await stopping;
        co_return false;
    }
    // The QPointer follows the service across the awaits: if it is destroyed while the listener
    // starts, alive turns null and the recheck and announce are skipped.
    QPointer<MulticastService> alive(&service);
    auto starting = service.startListener();
    co_await starting;
    // Only while the server runs are known devices rechecked (not forced), then one announce is
    // sent. Per the mapping in announce below, the arguments mean force set and repeat off.
    if (alive && runningServerPort()) {
        auto recheck = scans().recheckKnown(false);
        co_await recheck;
        // Checked again because the recheck is another suspension point during which the service
        // may go away.
        if (alive)
            service.announce(false, true, false);
    }
    co_return true;
}

void AppDiscoveryContext::announce(bool force, bool repeat)
{
    // Nothing is announced while discovery is off, even with force set.
    if (!discoverable())
        return;
    // Not waited for; the service logs its own failures.
    multicast().announce(false, force, repeat);
}

QCoro::Task<void> AppDiscoveryContext::recheckKnown(bool force)
{
    auto recheck = scans().recheckKnown(force);
    co_await recheck;
}

QCoro::Task<void> AppDiscoveryContext::probePaired()
{
    // The paired list is taken by value before the await, so changes to the favourites during
    // probing do not alter the list being probed.
    const QList<FavoriteDevice> paired = m_container.read(favoriteDevicesProvider).state();
    auto probing = scans().probePaired(paired);
    co_await probing;
}

QStringList AppDiscoveryContext::pairedAddresses() const
{
    QStringList out;
    // Each record's ip is appended in order, with no removal of duplicates.
    for (const FavoriteDevice& record : m_container.read(favoriteDevicesProvider).state())
        out.append(record.ip);
    return out;
}

QStringList AppDiscoveryContext::legacyScanAddresses() const
{
    return m_container.read(networkStateProvider).legacyScanAddresses();
}

QCoro::Task<bool> AppDiscoveryContext::sweepRange(QStringList excluded, int port, QString range)
{
    auto sweep = scans().sweepRange(excluded, port, range);
    const bool swept = co_await sweep;
    co_return swept;
}

QCoro::Task<void> AppDiscoveryContext::sweepSubnet(QStringList excluded, QString localAddress, int port,
    std::optional<int> concurrency)
{
    auto sweep = scans().sweepSubnet(excluded, localAddress, port, concurrency);
    co_await sweep;
}

void AppDiscoveryContext::addNetworkLogLine(const QString& line)
{
    m_container.read(networkLogProvider).addLine(line);
}

std::unique_ptr<ProbeClient> createProbeClient(StateContainer& container)
{
    StateContainer* from = &container;
    // Read at each request: the server starts, stops and is renamed while the client lives.
    const auto thisDevice = [from] {
        // With the server running, its alias and port are reported with the flag true; otherwise
        // the settings' device name and port are reported with false.
        const std::optional<ServerState>& server = from->read(serverProvider).state();
        if (server)
            return ProbeClient::ThisDevice{server->alias, server->port, true};
        const SettingsState& settings = from->read(settingsProvider).state();
        return ProbeClient::ThisDevice{settings.deviceName, settings.port, false};
    };
    // The certificate hash is read once, here, unlike the device identity, so the client keeps the
    // hash current when it was made.
    return std::make_unique<ProbeClient>(container.read(apiClientsProvider).probeHttp(),
        container.read(networkLogProvider), &container.read(favoriteDevicesProvider),
        container.read(deviceInfoProvider), container.read(securityContextProvider).state().certificateHash,
        thisDevice);
}

std::unique_ptr<NearbyDevicesNotifier> createNearbyDevicesNotifier(StateContainer& container)
{
    StateContainer* from = &container;
    // The predicate reads the server state through the captured container on each call, so it
    // reports whether the server runs at that moment.
    return std::make_unique<NearbyDevicesNotifier>(container.read(probeClientProvider),
        container.read(networkLogProvider), &container.read(favoriteDevicesProvider),
        [from] { return from->read(serverProvider).state().has_value(); });
}

std::unique_ptr<AppDiscoveryContext> createAppDiscoveryContext(StateContainer& container)
{
    return std::make_unique<AppDiscoveryContext>(container);
}

std::unique_ptr<MulticastService> createMulticastService(StateContainer& container)
{
    return std::make_unique<MulticastService>(container.read(discoveryContextProvider),
        container.read(networkLogProvider));
}

std::unique_ptr<MdnsService> createMdnsService(StateContainer& container)
{
    return std::make_unique<MdnsService>(container.read(discoveryContextProvider), container.read(networkLogProvider));
}

std::unique_ptr<NearbyScans> createNearbyScans(StateContainer& container)
{
    return std::make_unique<NearbyScans>(container.read(nearbyDevicesProvider));
}

std::unique_ptr<DiscoveryCoordinator> createDiscoveryCoordinator(StateContainer& container)
{
    return std::make_unique<DiscoveryCoordinator>(container.read(discoveryContextProvider));
}

namespace {

// Only std::exception is caught; since the caller does not await this task, a failure ends here as
// a warning on the nearby-devices category.
QCoro::Task<void> restartDiscovery(DiscoveryCoordinator* coordinator)
{
    try {
        auto restart = coordinator->restartServices();
        co_await restart;
    } catch (const std::exception& e) {
        qCWarning(lcNearbyDevices).noquote() << "Discovery restart failed:" << e.what();
    }
}

} // namespace

void restartDiscoveryOnNetworkChanges(StateContainer& container)
{
    NetworkStateNotifier& network = container.read(networkStateProvider);
    DiscoveryCoordinator& coordinator = container.read(discoveryCoordinatorProvider);
    // The coordinator is the connection's context object, so the connection is dropped when the
    // coordinator is destroyed. Each state change starts a new restart, whether or not an earlier
    // one has finished.
    QObject::connect(&network, &NotifierBase::stateChanged, &coordinator,
        [&coordinator] { restartDiscovery(&coordinator); });
}

} // namespace couchwave
