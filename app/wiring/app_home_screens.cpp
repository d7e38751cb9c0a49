#include "wiring/app_home_screens.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "protocol/command_client.h"
#include "protocol/url_launcher.h"
#include "ui/about_model.h"
#include "ui/devices_tab_model.h"
#include "ui/history_tab_model.h"
#include "ui/home_model.h"
#include "ui/media_tab_model.h"
#include "ui/navigator.h"
#include "ui/pairing_screens.h"
#include "ui/settings_page_model.h"
#include "wiring/devices_tab_factory.h"
#include "wiring/history_tab_factory.h"
#include "wiring/media_tab_factory.h"
#include "wiring/settings_page_factory.h"

namespace couchwave {

AppHomeScreens::AppHomeScreens(StateContainer& container)
    : m_container(container)
{
}

AppHomeScreens::~AppHomeScreens() = default;

void AppHomeScreens::attach(HomeModel& home)
{
    DiscoveryCoordinator* discovery = &m_container.read(discoveryCoordinatorProvider);
    CommandClient* commands = &m_container.read(commandClientProvider);
    ProbeClient* prober = &m_container.read(probeClientProvider);
    const SettingsNotifier* settings = &m_container.read(settingsProvider);
    m_pairingScreens = std::make_unique<PairingScreens>(PairingScreensParts{
        Navigator::instance(),
        m_container.read(nearbyDevicesProvider),
        m_container.read(favoriteDevicesProvider),
        [discovery] { discovery->scan(); },
        [discovery] { discovery->scanNow(); },
        [commands](Device device, bool confirm) { return commands->requestPairing(std::move(device), confirm); },
        [prober](QString host, int port) { return prober->fetchInfo(std::move(host), port, true, std::nullopt); },
        [settings] { return settings->state().port; },
    });
    home.setActionHandler(QStringLiteral("add"), [screens = m_pairingScreens.get()] { screens->openPicker(); });

    m_mediaTab = makeMediaTab(m_container);
    home.setMediaTab(m_mediaTab.get());
    home.setActionHandler(QStringLiteral("quickOptions"), [container = &m_container] { openQuickOptions(*container); });

    m_devicesTab = makeDevicesTab(m_container);
    home.setTabModel(HomeTabIndex::devices, m_devicesTab.get());

    m_settingsPage = makeSettingsPage(m_container);
    home.setTabModel(HomeTabIndex::settings, m_settingsPage.get());

    m_historyTab = std::make_unique<HistoryTab>(m_container);
    attachHistoryTab(home, m_historyTab->model());

    home.setAboutFactory([container = &m_container] {
        return std::make_unique<AboutModel>(
            container->read(appVersionProvider), container->read(urlLauncherProvider), Navigator::instance());
    });
}

} // namespace couchwave
