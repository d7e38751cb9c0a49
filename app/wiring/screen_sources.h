#pragma once

namespace couchwave {

class CommandClient;
class DiscoveryCoordinator;
class FavoriteDevicesNotifier;
class HistoryNotifier;
class Navigator;
class NearbyDevicesNotifier;
class ServerNotifier;
class SettingsNotifier;
class SnackbarService;
class StateContainer;
class ThisDeviceNotifier;
class TranslationSettings;
class UrlLauncher;
class ScreenPrompts;

// What the home page's screens are made from: the running application's state that several
// of them read, taken from the container once, and the navigator, notices and texts every
// screen shows itself through. It holds references only, so the callbacks a screen is given
// copy it; the container owns what it names and outlives every screen.
struct ScreenSources
{
    // For what a single screen alone reads (the device information, the media bridge...).
    StateContainer& container;
    SettingsNotifier& settings;
    FavoriteDevicesNotifier& favorites;
    NearbyDevicesNotifier& nearby;
    ThisDeviceNotifier& thisDevice;
    DiscoveryCoordinator& discovery;
    CommandClient& commands;
    HistoryNotifier& history;
    ServerNotifier& server;
    UrlLauncher& urls;
    Navigator& navigator;
    SnackbarService& notices;
    TranslationSettings& texts;
};

// The navigator, notices and texts of `s`, for what is no screen of its own.
ScreenPrompts screenPrompts(const ScreenSources& s);

// Reads (and so makes, where they are not yet) the parts above from `container`.
ScreenSources readScreenSources(StateContainer& container);

} // namespace couchwave
