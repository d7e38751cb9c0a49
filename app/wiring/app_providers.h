#pragma once

#include "core/state_container.h"

#include <memory>

namespace couchwave {

class CommandClient;
class DeviceController;
class DiscoveryCoordinator;
class MdnsService;
class MediaController;
class MulticastService;
class NearbyDevicesNotifier;
class NearbyScans;
class PairingSurface;
class ProbeClient;
class ServerNotifier;
class ThisDeviceNotifier;

// The providers whose factories join layers: each value's type lives in a lower layer, but
// making it reads providers of layers above (the server, the screens), so the provider is
// declared here, with its factory, and a provider cannot exist without one.

// The HTTPS server of this instance over the application's server environment; not running
// until something starts it.
std::unique_ptr<ServerNotifier> createServerNotifier(StateContainer& container);
inline constexpr Provider<ServerNotifier> serverProvider{"serverProvider", &createServerNotifier};

// Over the probe instance of the API clients, this device's identity and model, the paired
// list, and the running server's alias and port (else the settings').
std::unique_ptr<ProbeClient> createProbeClient(StateContainer& container);
inline constexpr Provider<ProbeClient> probeClientProvider{"probeClientProvider", &createProbeClient};

// Over the probe client, the network log and the paired list; a heartbeat pass probes only
// while this instance's server runs.
std::unique_ptr<NearbyDevicesNotifier> createNearbyDevicesNotifier(StateContainer& container);
inline constexpr Provider<NearbyDevicesNotifier> nearbyDevicesProvider{"nearbyDevicesProvider",
    &createNearbyDevicesNotifier};

// Over the registry.
std::unique_ptr<NearbyScans> createNearbyScans(StateContainer& container);
inline constexpr Provider<NearbyScans> nearbyScansProvider{"nearbyScansProvider", &createNearbyScans};

// The discovery services, over the settings, this device and the registry.
std::unique_ptr<MulticastService> createMulticastService(StateContainer& container);
inline constexpr Provider<MulticastService> multicastServiceProvider{"multicastServiceProvider",
    &createMulticastService};
std::unique_ptr<MdnsService> createMdnsService(StateContainer& container);
inline constexpr Provider<MdnsService> mdnsServiceProvider{"mdnsServiceProvider", &createMdnsService};
std::unique_ptr<DiscoveryCoordinator> createDiscoveryCoordinator(StateContainer& container);
inline constexpr Provider<DiscoveryCoordinator> discoveryCoordinatorProvider{"discoveryCoordinatorProvider",
    &createDiscoveryCoordinator};

// Recomputed from the network state, the server state and the identity; the device
// information is fixed for the process.
std::unique_ptr<ThisDeviceNotifier> createThisDeviceNotifier(StateContainer& container);
inline constexpr Provider<ThisDeviceNotifier> thisDeviceProvider{"thisDeviceProvider", &createThisDeviceNotifier};

// The screens' side of pairing (AppPairingSurface); tests give their own.
std::unique_ptr<PairingSurface> createPairingSurface(StateContainer& container);
inline constexpr Provider<PairingSurface> pairingSurfaceProvider{"pairingSurfaceProvider", &createPairingSurface};

// Over the paired list, the history, the network log, the API clients and this device.
std::unique_ptr<CommandClient> createCommandClient(StateContainer& container);
inline constexpr Provider<CommandClient> commandClientProvider{"commandClientProvider", &createCommandClient};

// Over the history, the server events, the paired list, the network log, the host bridge,
// the URL launcher and the media settings.
std::unique_ptr<MediaController> createMediaController(StateContainer& container);
inline constexpr Provider<MediaController> mediaControllerProvider{"mediaControllerProvider",
    &createMediaController};

// Over the server, the nearby devices, the paired list, the network log, the probe client
// and the settings' blockUnpaired. The screens set its pairing decision and window.
std::unique_ptr<DeviceController> createDeviceController(StateContainer& container);
inline constexpr Provider<DeviceController> deviceControllerProvider{"deviceControllerProvider",
    &createDeviceController};

} // namespace couchwave
