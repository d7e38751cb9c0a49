#include "wiring/devices_tab_factory.h"

#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_refresh.h"
#include "i18n/translation_settings.h"
#include "protocol/server_notifier.h"
#include "protocol/this_device_notifier.h"
#include "ui/devices_tab_model.h"
#include "ui/navigator.h"
#include "ui/permission_editor_model.h"
#include "ui/snackbar_service.h"

#include <QLoggingCategory>

#include <exception>


namespace couchwave {
namespace {

QCoro::Task<void> stored(QCoro::Task<QList<FavoriteDevice>> action)
{
    auto storing = std::move(action);
    co_await storing;
}

// The new name is stored first; the server then runs under it, and peers learn it from the
// announcements and the scan that follow. A server that does not come back ends it here:
// the home page shows its server-down warning.
QCoro::Task<void> renameThisDevice(StateContainer* container, QString name, int port)
{
    SettingsNotifier& settings = container->read(settingsProvider);
    auto naming = settings.setDeviceName(name);
    co_await naming;
    std::optional<ServerState> running;
    try {
        auto restarting = container->read(serverProvider).restart(name, port);
        running = co_await restarting;
    } catch (const std::exception& e) {
        qCWarning(lcDevicesTab).noquote() << "The server did not restart under the new name:" << e.what();
        co_return;
    }
    if (!running) {
        qCWarning(lcDevicesTab).noquote() << "The server did not restart under the new name.";
        co_return;
    }
    auto storingName = settings.setDeviceName(running->alias);
    co_await storingName;
    auto storingPort = settings.setPort(running->port);
    co_await storingPort;
    container->read(nearbyDevicesProvider).reset();
    auto scanning = container->read(discoveryCoordinatorProvider).scan(true);
    co_await scanning;
}

// A forced hello carries the grants this device now gives the peer; a peer that is not
// listed is looked for at its stored address first.
QCoro::Task<void> announceGrants(NearbyDevicesNotifier* nearby, FavoriteDevice record)
{
    std::optional<Device> listed = nearby->deviceByFingerprint(record.fingerprint);
    if (!listed) {
        const Device stored{record.ip, record.port, record.fingerprint, record.alias, record.deviceModel,
            record.deviceType, record.remoteAllow};
        auto refreshing = refreshNearbyDevice(*nearby, stored);
        if (!co_await refreshing)
            co_return;
        listed = nearby->deviceByFingerprint(record.fingerprint);
        if (!listed)
            co_return;
    }
    auto hello = nearby->connectEndpoint(listed->ip, listed->port, record.fingerprint, true);
    co_await hello;
}

} // namespace

std::unique_ptr<DevicesTabModel> makeDevicesTab(StateContainer& container)
{
    FavoriteDevicesNotifier* favorites = &container.read(favoriteDevicesProvider);
    SettingsNotifier* settings = &container.read(settingsProvider);
    ThisDeviceNotifier* self = &container.read(thisDeviceProvider);
    NearbyDevicesNotifier* nearby = &container.read(nearbyDevicesProvider);
    const DeviceInfo& info = container.read(deviceInfoProvider);
    const TranslationSettings* texts = &TranslationSettings::instance();
    DevicesTabModel::Parts parts;
    parts.paired = [=] { return favorites->state(); };
    parts.thisName = [=] { return self->state().alias; };
    parts.deviceName = [=] { return settings->state().deviceName; };
    parts.port = [=] { return settings->state().port; };
    parts.rename = [c = &container](QString name, int port) { return renameThisDevice(c, std::move(name), port); };
    parts.move = [=](int from, int to) { return stored(favorites->move(from, to)); };
    parts.remove = [=](QString fingerprint) { return stored(favorites->remove(std::move(fingerprint))); };
    parts.save = [=](FavoriteDevice record) { return stored(favorites->save(std::move(record))); };
    parts.announceGrants = [=](FavoriteDevice record) { return announceGrants(nearby, std::move(record)); };
    const PermissionEditorSystem system = permissionEditorSystem(info);
    parts.desktop = system.desktop;
    parts.systemName = system.systemName;
    auto model = std::make_unique<DevicesTabModel>(
        std::move(parts), Navigator::instance(), SnackbarService::instance(), *texts);
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{favorites, self})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &DevicesTabModel::refresh);
    return model;
}

} // namespace couchwave
