/*
 * Builds the home page's screens when attach is called, using screen sources read from the
 * container. The pairing screens and the media tab are made at once, while the devices, settings
 * and history tabs are made by factories the home model calls later. This object owns what it
 * creates, so the handlers and tab models given to the home point into it.
 */
#include "wiring/app_home_screens.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "protocol/command_client.h"
#include "protocol/url_launcher.h"
#include "ui/devices/devices_tab_model.h"
#include "ui/devices/pairing_screens.h"
#include "ui/history/history_tab_model.h"
#include "ui/media/media_tab_model.h"
#include "ui/settings/about_model.h"
#include "ui/settings/settings_page_model.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "wiring/app_providers.h"
#include "wiring/devices_tab_factory.h"
#include "wiring/history_tab_factory.h"
#include "wiring/media_tab_factory.h"
#include "wiring/screen_sources.h"
#include "wiring/settings_page_factory.h"

namespace couchwave {

AppHomeScreens::AppHomeScreens(StateContainer& container)
    : m_container(container)
{
}

AppHomeScreens::~AppHomeScreens() = default;

void AppHomeScreens::attach(HomeModel& home)
{
    // Sources are read once, and each handler and factory captures its own copy, so later
    // factories use the sources as read at attach time.
    const ScreenSources sources = readScreenSources(m_container);
    m_pairingScreens = std::make_unique<PairingScreens>(sources.navigator, sources.nearby, sources.favorites,
        sources.discovery, sources.commands, m_container.read(probeClientProvider), sources.settings);
    // The raw pointer stays valid as long as m_pairingScreens holds these screens.
    home.setActionHandler(QStringLiteral("add"), [screens = m_pairingScreens.get()] { screens->openPicker(); });

    m_mediaTab = makeMediaTab(sources);
    home.setMediaTab(m_mediaTab.get());
    home.setActionHandler(QStringLiteral("quickOptions"), [sources] { openQuickOptions(sources); });

    // The other tabs' models are made when each is first shown, after the first frame.
    home.setTabFactory(HomeTabIndex::devices, [this, sources, &home] {
        m_devicesTab = makeDevicesTab(sources);
        home.setTabModel(HomeTabIndex::devices, m_devicesTab.get());
    });
    home.setTabFactory(HomeTabIndex::settings, [this, sources, &home] {
        m_settingsPage = makeSettingsPage(sources);
        home.setTabModel(HomeTabIndex::settings, m_settingsPage.get());
    });
    home.setTabFactory(HomeTabIndex::history, [this, sources, &home] {
        // The whole history tab object is kept, and the home gets its model through
        // attachHistoryTab rather than setTabModel.
        m_historyTab = std::make_unique<HistoryTab>(sources);
        attachHistoryTab(home, m_historyTab->model());
    });

    // Unlike the tabs, a new AboutModel is made on each call and ownership passes to the caller.
    home.setAboutFactory([sources] {
        return std::make_unique<AboutModel>(
            sources.container.read(appVersionProvider), sources.urls, sources.navigator);
    });
}

} // namespace couchwave
