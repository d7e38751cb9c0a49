/*
 * Opens the asking side's pairing dialogs on the navigator and wires their models to the app's
 * notifiers and clients. Each dialog's callbacks share a route handle that is filled in after the
 * dialog opens, so choosing a device closes the dialog before pairing starts. The picker refreshes
 * on every change of the nearby or paired list and scans once it is on screen; "Look up IP
 * address" closes it and opens the address dialog.
 */
#include "ui/devices/pairing_screens.h"

#include "core/detached_task.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "protocol/command_client.h"
#include "ui/devices/pairing_rules.h"
#include "ui/shell/navigator.h"

#include <QTimer>

#include <memory>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcDevicesTab)

PairingScreens::PairingScreens(Navigator& navigator, NearbyDevicesNotifier& nearby, FavoriteDevicesNotifier& favorites,
    DiscoveryCoordinator& discovery, CommandClient& commands, ProbeClient& prober, const SettingsNotifier& settings)
    : m_navigator(navigator)
    , m_nearby(nearby)
    , m_favorites(favorites)
    , m_discovery(discovery)
    , m_commands(commands)
    , m_prober(prober)
    , m_settings(settings)
{
}

void PairingScreens::openPicker()
{
    // Filled in once the picker is open; its actions close it first.
    const auto handle = std::make_shared<RouteHandle>();
    // The lambdas capture raw pointers to the services, and openAddByAddress captures this; all of
    // them must outlive the screens.
    NearbyDevicesNotifier* nearby = &m_nearby;
    FavoriteDevicesNotifier* favorites = &m_favorites;
    DiscoveryCoordinator* discovery = &m_discovery;
    NearbyDevicePickerModel::Actions actions;
    // Each read filters the current nearby list against the current favorites, so a device paired
    // meanwhile drops out at the next refresh.
    actions.devices = [nearby, favorites] { return unpairedDevices(nearby->orderedDevices(), favorites->state()); };
    actions.scanning = [nearby] { return nearby->state().scanningNow; };
    actions.scanNow = [discovery] {
        runDetached(discovery->scanNow(), lcDevicesTab(), QStringLiteral("Scanning failed:"));
    };
    actions.pairWith = [handle, commands = &m_commands](const Device& device) {
        // Closing first destroys the picker and its model; pairWith copied the device, so it stays
        // valid here. The second argument is false here and true after an address-dialog find.
        handle->close();
        commands->startPairing(device, false);
    };
    actions.openAddByAddress = [handle, this] {
        handle->close();
        openAddByAddress();
    };
    auto model = std::make_unique<NearbyDevicePickerModel>(std::move(actions));
    NearbyDevicePickerModel* picker = model.get();
    // The picker is the connection's context, so refreshes stop once its model is destroyed.
    QObject::connect(nearby, &NotifierBase::stateChanged, picker, &NearbyDevicePickerModel::refresh);
    QObject::connect(favorites, &NotifierBase::stateChanged, picker, &NearbyDevicePickerModel::refresh);
    auto opened = m_navigator.open<bool>(
        Route::dialog(QStringLiteral("NearbyDevicePickerDialog")).withModel(std::move(model)));
    *handle = opened.handle;
    // The picker looks again once it is on screen.
    QTimer::singleShot(0, picker, [discovery] {
        // Runs on the event loop's next turn, and only if the picker still exists by then.
        runDetached(discovery->scan(), lcDevicesTab(), QStringLiteral("Scanning failed:"));
    });
}

void PairingScreens::openAddByAddress()
{
    const auto handle = std::make_shared<RouteHandle>();
    // The port setting is read once, when the dialog opens; a later change does not reach an open
    // dialog.
    const int port = m_settings.state().port;
    NearbyDevicesNotifier* nearby = &m_nearby;
    auto probe = [prober = &m_prober](QString host, int hostPort) {
        return prober->fetchInfo(std::move(host), hostPort, true, std::nullopt);
    };
    auto model = std::make_unique<AddDeviceByAddressModel>(
        port, std::move(probe), [handle, nearby, commands = &m_commands](const Device& device) {
            handle->close();
            // A verified answer at a typed address is a nearby device like one discovery
            // found, so the media tab lists it once paired: discovery may never see it.
            nearby->upsertDevice(device);
            commands->startPairing(device, true);
        });
    auto opened = m_navigator.open<bool>(
        Route::dialog(QStringLiteral("AddDeviceByAddressDialog")).withModel(std::move(model)));
    *handle = opened.handle;
}

} // namespace couchwave
