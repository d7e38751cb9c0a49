/*
 * Builds the device controller from the server, registry, favourites, network log, probe client,
 * device info and clock providers.
 */
#include "wiring/app_providers.h"

#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "protocol/device_controller.h"
#include "protocol/server_notifier.h"

namespace couchwave {

std::unique_ptr<DeviceController> createDeviceController(StateContainer& container)
{
    // The settings notifier is captured by pointer, so the blockUnpaired predicate reads the
    // current setting on each call rather than its value at creation.
    const SettingsNotifier* settings = &container.read(settingsProvider);
    return std::make_unique<DeviceController>(container.read(serverProvider), container.read(nearbyDevicesProvider),
        container.read(favoriteDevicesProvider), container.read(networkLogProvider),
        container.read(probeClientProvider), container.read(deviceInfoProvider),
        [settings] { return settings->state().blockUnpaired; }, container.read(clockProvider));
}

} // namespace couchwave
