/*
 * Builds the discovery side of the application out of the state container: the probe client, the
 * registry of nearby devices, its scans, the multicast and mDNS services, and the coordinator over
 * them. Each factory takes its parts from the container, which owns them. The probe client and the
 * registry get lambdas over a container pointer, so they see the server as it is at each call, not
 * as it was when they were made. A last function ties every change of the network state to a
 * detached restart of the coordinator's services.
 */
#include "wiring/discovery_providers.h"

#include "core/detached_task.h"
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
#include "wiring/app_providers.h"

namespace couchwave {

std::unique_ptr<ProbeClient> createProbeClient(StateContainer& container)
{
    // Captured by pointer inside the lambda, so the container must outlive the client that holds
    // it.
    StateContainer* from = &container;
    // Read at each request: the server starts, stops and is renamed while the client lives.
    const auto thisDevice = [from] {
        const std::optional<ServerState>& server = from->read(serverProvider).state();
        // A running server's alias and port come first, flagged true. With no server, the stored
        // name and port from the settings are reported instead, flagged false.
        if (server)
            return ProbeClient::ThisDevice{server->alias, server->port, true};
        const SettingsState& settings = from->read(settingsProvider).state();
        return ProbeClient::ThisDevice{settings.deviceName, settings.port, false};
    };
    return std::make_unique<ProbeClient>(container.read(apiClientsProvider).probeHttp(),
        container.read(networkLogProvider), &container.read(favoriteDevicesProvider),
        container.read(deviceInfoProvider), container.read(securityContextProvider).state().certificateHash,
        thisDevice);
}

std::unique_ptr<NearbyDevicesNotifier> createNearbyDevicesNotifier(StateContainer& container)
{
    StateContainer* from = &container;
    // The registry asks only whether a server runs, and asks through the container anew at each
    // call.
    return std::make_unique<NearbyDevicesNotifier>(container.read(probeClientProvider),
        container.read(networkLogProvider), &container.read(favoriteDevicesProvider),
        [from] { return from->read(serverProvider).state().has_value(); }, container.read(clockProvider));
}

std::unique_ptr<NearbyScans> createNearbyScans(StateContainer& container)
{
    return std::make_unique<NearbyScans>(container.read(nearbyDevicesProvider), container.read(clockProvider));
}

std::unique_ptr<MulticastService> createMulticastService(StateContainer& container)
{
    return std::make_unique<MulticastService>(container.read(settingsProvider), container.read(nearbyDevicesProvider),
        container.read(serverProvider), container.read(securityContextProvider).state().certificateHash,
        container.read(networkLogProvider), container.read(clockProvider));
}

std::unique_ptr<MdnsService> createMdnsService(StateContainer& container)
{
    return std::make_unique<MdnsService>(container.read(settingsProvider), container.read(networkStateProvider),
        container.read(securityContextProvider).state().certificateHash, container.read(nearbyDevicesProvider),
        container.read(networkLogProvider));
}

std::unique_ptr<DiscoveryCoordinator> createDiscoveryCoordinator(StateContainer& container)
{
    // The coordinator gets every service it directs in one struct, each read from the container
    // here.
    return std::make_unique<DiscoveryCoordinator>(DiscoverySources{
        .settings = container.read(settingsProvider),
        .network = container.read(networkStateProvider),
        .paired = container.read(favoriteDevicesProvider),
        .server = container.read(serverProvider),
        .registry = container.read(nearbyDevicesProvider),
        .mdns = container.read(mdnsServiceProvider),
        .multicast = container.read(multicastServiceProvider),
        .scans = container.read(nearbyScansProvider),
        .networkLog = container.read(networkLogProvider),
    });
}

namespace {

QCoro::Task<void> restartDiscovery(DiscoveryCoordinator* coordinator)
{
    // A failed restart is logged inside the coroutine, so the detached task ends without throwing.
    // runDetached's own message covers only what still escapes.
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
    // The coordinator is the connection's context, so the connection ends with it. Each
    // stateChanged starts its own restart, and nothing here merges restarts that overlap.
    QObject::connect(&network, &NotifierBase::stateChanged, &coordinator,
        [&coordinator] {
            runDetached(restartDiscovery(&coordinator), lcNearbyDevices(), QStringLiteral("Restarting discovery failed:"));
        });
}

} // namespace couchwave
