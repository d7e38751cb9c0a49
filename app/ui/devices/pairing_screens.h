#pragma once

#include "core/device_records.h"
#include "ui/devices/pairing_dialogs.h"

namespace couchwave {

class CommandClient;
class DiscoveryCoordinator;
class FavoriteDevicesNotifier;
class Navigator;
class NearbyDevicesNotifier;
class ProbeClient;
class SettingsNotifier;

// The asking side's pairing dialogs: the nearby-device picker (the devices tab's "Add")
// and the dialog that finds a device by its address. Each ends in a pairing request.
class PairingScreens
{
public:
    // A picker scans when it opens; a typed address is probed, announcing this device, at
    // the settings' port unless it names its own. Everything given must outlive the screens.
    PairingScreens(Navigator& navigator, NearbyDevicesNotifier& nearby, FavoriteDevicesNotifier& favorites,
        DiscoveryCoordinator& discovery, CommandClient& commands, ProbeClient& prober, const SettingsNotifier& settings);

    void openPicker();
    void openAddByAddress();

private:
    Navigator& m_navigator;
    NearbyDevicesNotifier& m_nearby;
    FavoriteDevicesNotifier& m_favorites;
    DiscoveryCoordinator& m_discovery;
    CommandClient& m_commands;
    ProbeClient& m_prober;
    const SettingsNotifier& m_settings;
};

} // namespace couchwave
