/*
 * Factories for the media and pairing side of the container: the media controller, the pairing
 * surface, the command client and this device's notifier, plus a reader of the media library
 * settings. Each one reads its parts from the container. Lambdas that capture container-owned
 * objects by reference need those objects to live as long as whatever holds the lambda. This
 * device's notifier describes the device from the network, server and identity notifiers.
 */
#include "wiring/media_providers.h"

#include "core/clock.h"
#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_refresh.h"
#include "i18n/translation_settings.h"
#include "net/api_clients.h"
#include "protocol/command_client.h"
#include "protocol/media_controller.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_events_notifier.h"
#include "protocol/this_device_notifier.h"
#include "protocol/url_launcher.h"
#include "ui/devices/app_pairing_surface.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/app_providers.h"
#include "wiring/app_server_environment.h"

namespace couchwave {

std::function<MediaLibrarySettings()> mediaLibraryReader(const SettingsNotifier& settings)
{
    // Captures settings by reference and copies the folders and extensions at each call, so a
    // caller sees later edits.
    return [&settings] {
        const SettingsState& state = settings.state();
        return MediaLibrarySettings{state.mediaFolders, state.mediaFileExtensions};
    };
}

std::unique_ptr<MediaController> createMediaController(StateContainer& container)
{
    // Everything it reads is made first, so it outlives the controller.
    return std::make_unique<MediaController>(container.read(historyProvider), container.read(serverEventsProvider),
        container.read(favoriteDevicesProvider), container.read(networkLogProvider), container.read(mediaIdTableProvider),
        container.read(nativeMediaBridgeProvider), container.read(urlLauncherProvider), container.read(settingsProvider),
        container.read(translationSettingsProvider));
}

std::unique_ptr<PairingSurface> createPairingSurface(StateContainer& container)
{
    // The pairing surface looks a device up again through this lambda over the nearby registry.
    NearbyDevicesNotifier& nearby = container.read(nearbyDevicesProvider);
    const ScreenPrompts screens(container.read(navigatorProvider), container.read(snackbarProvider),
        container.read(translationSettingsProvider));
    return std::make_unique<AppPairingSurface>(screens,
        [&nearby](Device device) { return refreshNearbyDevice(nearby, std::move(device)); });
}

std::unique_ptr<CommandClient> createCommandClient(StateContainer& container)
{
    return std::make_unique<CommandClient>(container.read(favoriteDevicesProvider), container.read(historyProvider),
        container.read(networkLogProvider), container.read(apiClientsProvider), container.read(thisDeviceProvider),
        container.read(pairingSurfaceProvider), container.read(translationSettingsProvider),
        container.read(clockProvider));
}

std::unique_ptr<ThisDeviceNotifier> createThisDeviceNotifier(StateContainer& container)
{
    NetworkStateNotifier& network = container.read(networkStateProvider);
    ServerNotifier& server = container.read(serverProvider);
    SecurityContextNotifier& identity = container.read(securityContextProvider);
    const DeviceInfo info = container.read(deviceInfoProvider);
    // info is copied into the lambda, while the three notifiers are referenced. With no server
    // running, the alias and the port are both passed empty.
    auto compute = [&network, &server, &identity, info] {
        const std::optional<ServerState>& running = server.state();
        return describeThisDevice(network.state(), running ? std::optional(running->alias) : std::nullopt,
            running ? std::optional(running->port) : std::nullopt, info, identity.state().certificateHash);
    };
    // The three notifiers whose state compute reads are handed over as its sources.
    return std::make_unique<ThisDeviceNotifier>(compute, QList<NotifierBase*>{&network, &server, &identity});
}

} // namespace couchwave
