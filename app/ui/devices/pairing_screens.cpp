#include "ui/devices/pairing_screens.h"

#include "core/favorite_devices_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "ui/devices/pairing_rules.h"
#include "ui/shell/navigator.h"

#include <QTimer>

#include <memory>

namespace couchwave {

PairingScreens::PairingScreens(PairingScreensParts parts)
    : m_parts(std::move(parts))
{
}

void PairingScreens::openPicker()
{
    // Filled in once the picker is open; its actions close it first.
    const auto handle = std::make_shared<RouteHandle>();
    NearbyDevicesNotifier* nearby = &m_parts.nearby;
    FavoriteDevicesNotifier* favorites = &m_parts.favorites;
    NearbyDevicePickerModel::Actions actions;
    actions.devices = [nearby, favorites] { return unpairedDevices(nearby->orderedDevices(), favorites->state()); };
    actions.scanning = [nearby] { return nearby->state().scanningNow; };
    actions.scanNow = m_parts.scanNow;
    actions.pairWith = [handle, pair = m_parts.requestPairing](const Device& device) {
        handle->close();
        pair(device, false);
    };
    actions.openAddByAddress = [handle, this] {
        handle->close();
        openAddByAddress();
    };
    auto model = std::make_unique<NearbyDevicePickerModel>(std::move(actions));
    NearbyDevicePickerModel* picker = model.get();
    QObject::connect(nearby, &NotifierBase::stateChanged, picker, &NearbyDevicePickerModel::refresh);
    QObject::connect(favorites, &NotifierBase::stateChanged, picker, &NearbyDevicePickerModel::refresh);
    auto opened = m_parts.navigator.open<bool>(
        Route::dialog(QStringLiteral("NearbyDevicePickerDialog")).withModel(std::move(model)));
    *handle = opened.handle;
    // The picker looks again once it is on screen.
    if (m_parts.scan)
        QTimer::singleShot(0, picker, m_parts.scan);
}

void PairingScreens::openAddByAddress()
{
    const auto handle = std::make_shared<RouteHandle>();
    const int port = m_parts.defaultPort ? m_parts.defaultPort() : 0;
    NearbyDevicesNotifier* nearby = &m_parts.nearby;
    auto model = std::make_unique<AddDeviceByAddressModel>(
        port, m_parts.probe, [handle, nearby, pair = m_parts.requestPairing](const Device& device) {
            handle->close();
            // A verified answer at a typed address is a nearby device like one discovery
            // found, so the media tab lists it once paired: discovery may never see it.
            nearby->upsertDevice(device);
            pair(device, true);
        });
    auto opened = m_parts.navigator.open<bool>(
        Route::dialog(QStringLiteral("AddDeviceByAddressDialog")).withModel(std::move(model)));
    *handle = opened.handle;
}

} // namespace couchwave
