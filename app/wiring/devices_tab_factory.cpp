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
#include "ui/devices/paired_device_list.h"
#include "ui/devices/permission_editor_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/screen_sources.h"

#include <QLoggingCategory>

#include <exception>

namespace couchwave {
namespace {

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

// The running application's server and discovery. `s` names what the container owns.
class AppDevicesTabNetwork final : public DevicesTabNetwork
{
public:
    explicit AppDevicesTabNetwork(const ScreenSources& s) : m_s(s) {}

    QCoro::Task<void> renameThisDevice(QString name, int port) override
    {
        return couchwave::renameThisDevice(m_s, std::move(name), port);
    }
    QCoro::Task<void> announceGrants(FavoriteDevice record) override
    {
        return couchwave::announceGrants(&m_s.nearby, std::move(record));
    }

private:
    const ScreenSources m_s;
};

std::unique_ptr<DevicesTabModel> makeDevicesTab(const ScreenSources& s)
{
    auto model = std::make_unique<DevicesTabModel>(std::make_unique<StoredPairedDevices>(s.favorites),
        std::make_unique<AppDevicesTabNetwork>(s), s.thisDevice, s.settings,
        permissionEditorSystem(s.container.read(deviceInfoProvider)), s.navigator, s.notices, s.texts);
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{&s.favorites, &s.thisDevice})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &DevicesTabModel::refresh);
    return model;
}

} // namespace couchwave
