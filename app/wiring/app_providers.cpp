#include "wiring/app_providers.h"

#include "discovery/discovery_coordinator.h"
#include "discovery/mdns_service.h"
#include "discovery/multicast_service.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_scans.h"
#include "discovery/probe_client.h"
#include "protocol/command_client.h"
#include "protocol/media_controller.h"
#include "protocol/server_notifier.h"
#include "protocol/this_device_notifier.h"
#include "wiring/app_discovery_context.h"
#include "wiring/app_server_environment.h"
#include "wiring/media_providers.h"

namespace couchwave {

void bindAppProviders()
{
    serverProvider.bind(&createServerNotifier);
    probeClientProvider.bind(&createProbeClient);
    nearbyDevicesProvider.bind(&createNearbyDevicesNotifier);
    nearbyScansProvider.bind(&createNearbyScans);
    multicastServiceProvider.bind(&createMulticastService);
    mdnsServiceProvider.bind(&createMdnsService);
    discoveryCoordinatorProvider.bind(&createDiscoveryCoordinator);
    thisDeviceProvider.bind(&createThisDeviceNotifier);
    pairingSurfaceProvider.bind(&createPairingSurface);
    commandClientProvider.bind(&createCommandClient);
    mediaControllerProvider.bind(&createMediaController);
}

} // namespace couchwave
