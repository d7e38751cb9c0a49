/*
 * Gathers, in one pass over the state container, the shared parts the home page's screens are
 * built from. It also derives from them the prompts (navigator, notices and texts) for what has no
 * screen of its own. Every field is a reference, so each later copy of ScreenSources names the
 * same objects the container holds.
 */
#include "wiring/screen_sources.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/server_notifier.h"
#include "protocol/this_device_notifier.h"
#include "protocol/url_launcher.h"
#include "ui/shell/navigator.h"
#include "ui/shell/screen_prompts.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/app_providers.h"

namespace couchwave {

ScreenSources readScreenSources(StateContainer& container)
{
    // Designated initializers must follow the member order of ScreenSources, and every reference
    // member must be set, so a new member needs its place here too or this does not compile.
    return ScreenSources{
        .container = container,
        .settings = container.read(settingsProvider),
        .favorites = container.read(favoriteDevicesProvider),
        .nearby = container.read(nearbyDevicesProvider),
        .thisDevice = container.read(thisDeviceProvider),
        .discovery = container.read(discoveryCoordinatorProvider),
        .commands = container.read(commandClientProvider),
        .history = container.read(historyProvider),
        .server = container.read(serverProvider),
        .urls = container.read(urlLauncherProvider),
        .navigator = container.read(navigatorProvider),
        .notices = container.read(snackbarProvider),
        .texts = container.read(translationSettingsProvider),
    };
}

ScreenPrompts screenPrompts(const ScreenSources& s)
{
    return ScreenPrompts(s.navigator, s.notices, s.texts);
}

} // namespace couchwave
