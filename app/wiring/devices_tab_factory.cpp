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
#include "ui/devices/devices_tab_model.h"
#include "ui/devices/permission_editor_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/screen_sources.h"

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
QCoro::Task<void> renameThisDevice(ScreenSources s, QString name, int port)
{
    auto naming = s.settings.setDeviceName(name);
    co_await naming;
    std::optional<ServerState> running;
    try {
        auto restarting = s.server.restart(name, port);
        running = co_await restarting;
    } catch (const std::exception& e) {
        qCWarning(lcDevicesTab).noquote() << "The server did not restart under the new name:" << e.what();
        co_return;
    }
    if (!running) {
        qCWarning(lcDevicesTab).noquote() << "The server did not restart under the new name.";
        co_return;
    }
    auto storingName = s.settings.setDeviceName(running->alias);
    co_await storingName;
    auto storingPort = s.settings.setPort(running->port);
    co_await storingPort;
    s.nearby.reset();
    auto scanning = s.discovery.scan(true);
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

// Each callback keeps its own copy of `s`.
std::unique_ptr<DevicesTabModel> makeDevicesTab(const ScreenSources& s)
{
    DevicesTabModel::Parts parts;
    parts.paired = [s] { return s.favorites.state(); };
    parts.thisName = [s] { return s.thisDevice.state().alias; };
    parts.deviceName = [s] { return s.settings.state().deviceName; };
    parts.port = [s] { return s.settings.state().port; };
    parts.rename = [s](QString name, int port) { return renameThisDevice(s, std::move(name), port); };
    parts.move = [s](int from, int to) { return stored(s.favorites.move(from, to)); };
    parts.remove = [s](QString fingerprint) { return stored(s.favorites.remove(std::move(fingerprint))); };
    parts.save = [s](FavoriteDevice record) { return stored(s.favorites.save(std::move(record))); };
    parts.announceGrants = [s](FavoriteDevice record) { return announceGrants(&s.nearby, std::move(record)); };
    const PermissionEditorSystem system = permissionEditorSystem(s.container.read(deviceInfoProvider));
    parts.desktop = system.desktop;
    parts.systemName = system.systemName;
    auto model = std::make_unique<DevicesTabModel>(std::move(parts), s.navigator, s.notices, s.texts);
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{&s.favorites, &s.thisDevice})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &DevicesTabModel::refresh);
    return model;
}

} // namespace couchwave
