/*
 * Builds and tears down the application's root: the theme binding, server-event notices, the home
 * model with its media tab, the pairing screens and about page, the welcome gate, the QML root
 * view, and the pairing decision handed to the device controller. Collaborators come from the
 * state container's providers or from process-wide singletons. The scope owns each model it makes
 * through a unique pointer. start builds them in dependency order, and the destructor unwinds in a
 * fixed order so that pages go before the services and models they refer to.
 */
#include "ui/root_scope.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/logging.h"
#include "core/persistence.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "desktop/color_scheme_portal.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/device_controller.h"
#include "protocol/this_device_notifier.h"
#include "protocol/server_events_notifier.h"
#include "ui/app_pairing_decision.h"
#include "protocol/url_launcher.h"
#include "ui/about_model.h"
#include "ui/app_services.h"
#include "ui/home_model.h"
#include "ui/media_tab_model.h"
#include "ui/media_tab_rules.h"
#include "ui/navigator.h"
#include "ui/pairing_screens.h"
#include "ui/onboarding_model.h"
#include "ui/root_view.h"
#include "ui/server_event_notices.h"
#include "ui/snackbar_service.h"
#include "ui/theme.h"
#include "ui/theme_binding.h"

#include <QDesktopServices>
#include <QQuickWindow>

namespace couchwave {

namespace {

// Wraps the favourite save in a coroutine of its own, so the pairing decision gets a Task<void>.
// The device is taken by value, so it lives in the coroutine frame rather than with the caller.
QCoro::Task<void> storeFavorite(FavoriteDevicesNotifier* favorites, FavoriteDevice device)
{
    auto saving = favorites->save(std::move(device));
    co_await saving;
}

} // namespace

// True when either startup switch appears among the arguments, in slash or dash form; matching is
// exact, so "--startup" does not count.
bool startsHidden(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("/startup")) || arguments.contains(QStringLiteral("-startup"));
}

// Only stores the container reference and takes the services; nothing is built until start.
RootScope::RootScope(StateContainer& container, std::unique_ptr<AppServices> services, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_services(std::move(services))
{
}

RootScope::~RootScope()
{
    // The window and its pages go first: they hold on to the services. A pairing page
    // still open declines as it goes.
    if (m_pairing)
        m_container.read(deviceControllerProvider).setPairingDecision(nullptr);
    m_view.reset();
    m_pairing.reset();
    m_mediaTab.reset();
    m_pairingScreens.reset();
    m_welcome.reset();
    m_home.reset();
    m_serverEvents.reset();
    m_themeBinding.reset();
    // The services go last, after every model that start built from them.
    m_services.reset();
}

// Builds the media tab from callbacks over the providers' notifiers, captured as raw pointers, so
// the container's notifiers must outlive the model. The tab pulls fresh inputs on each refresh
// instead of holding copies.
std::unique_ptr<MediaTabModel> RootScope::makeMediaTab()
{
    NearbyDevicesNotifier* nearby = &m_container.read(nearbyDevicesProvider);
    FavoriteDevicesNotifier* favorites = &m_container.read(favoriteDevicesProvider);
    SettingsNotifier* settings = &m_container.read(settingsProvider);
    ThisDeviceNotifier* self = &m_container.read(thisDeviceProvider);
    DiscoveryCoordinator* discovery = &m_container.read(discoveryCoordinatorProvider);
    CommandClient* commands = &m_container.read(commandClientProvider);
    const TranslationSettings* texts = &TranslationSettings::instance();
    MediaTabModel::Parts parts;
    parts.inputs = [=] {
        return MediaTabInputs{nearby->orderedDevices(), favorites->state(), settings->state().hideDeviceTypes,
            settings->state().hideUnpaired, self->state().deviceType, true};
    };
    // Falls back to the translated label of the device type when no model is reported; value_or
    // evaluates that label even when a model is present.
    parts.thisModel = [=] { return self->state().deviceModel.value_or(texts->deviceTypeLabel(self->state().deviceType)); };
    parts.thisName = [=] { return self->state().alias; };
    parts.scanning = [=] { return nearby->state().scanningNow; };
    parts.scanNow = [=] { discovery->scanNow(); };
    // The QML side passes the hidden types as bits; hiddenDeviceTypes turns them into what the
    // settings store.
    parts.setHiddenTypes = [=](int bits) { settings->setHideDeviceTypes(hiddenDeviceTypes(bits)); };
    parts.openEntry = [=](const DeviceListEntry& entry) {
        // A paired device's panel is still to come.
        if (!entry.paired)
            commands->requestPairing(entry.device, true);
    };
    parts.openHelp = [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://couchwave.velkor.example/guide"))); };
    auto model = std::make_unique<MediaTabModel>(std::move(parts), *texts);
    // A state change of any of these four notifiers, or a language change, reruns refresh; the
    // model is the context object, so the connections end with it.
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{nearby, favorites, settings, self})
        connect(source, &NotifierBase::stateChanged, model.get(), &MediaTabModel::refresh);
    connect(texts, &TranslationSettings::translationsChanged, model.get(), &MediaTabModel::refresh);
    return model;
}

// Returns false only when the root view fails to load. When hidden, the window stays unshown, but
// everything else, the pairing decision included, is still wired.
bool RootScope::start(bool hidden, const std::function<void(QQuickWindow&)>& beforeShow)
{
    // Pages slide in the desktop way unless they ask for another style.
    Navigator::instance().setDefaultRouteStyle(RouteStyle::desktop);
    // The theme is right before the first frame; the desktop's preference may follow.
    m_colorScheme = std::make_unique<ColorSchemePortal>();
    m_themeBinding = std::make_unique<ThemeBinding>(ThemeController::instance(), m_container.read(settingsProvider),
        TranslationSettings::instance(), m_colorScheme.get());
    ThemeController::instance().setDynamicColors(m_container.read(dynamicColorsProvider));
    m_colorScheme->start();
    m_serverEvents = std::make_unique<ServerEventNotices>(m_container.read(serverEventsProvider), PlatformChannel::shared());
    m_home = std::make_unique<HomeModel>(
        m_services.get(), Navigator::instance(), SnackbarService::instance(), TranslationSettings::instance());
    // The pairing callbacks below capture these raw pointers into the container, which must
    // outlive the pairing screens.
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
    // The picker callback captures the pairing screens built just above, so those must be made
    // first.
    m_home->setOpenAddDevice([screens = m_pairingScreens.get()] { screens->openPicker(); });
    m_mediaTab = makeMediaTab();
    // Home gets a non-owning pointer; the scope keeps the media tab.
    m_home->setMediaTab(m_mediaTab.get());
    // A new AboutModel is built each time home asks, reading the app version and the URL launcher
    // from the container anew.
    m_home->setAboutFactory([this] {
        return std::make_unique<AboutModel>(
            m_container.read(appVersionProvider), m_container.read(urlLauncherProvider), Navigator::instance());
    });
    // The gate reads "welcome_completed" once, now.
    m_welcome = std::make_unique<WelcomeGateModel>(*m_container.read(persistenceProvider).preferences,
        &m_container.read(settingsProvider), &TranslationSettings::instance());
    m_view = std::make_unique<RootView>(TranslationSettings::instance());
    // When loading fails, nothing after this point is created, the pairing decision included.
    if (!m_view->load(*m_home, m_welcome.get()))
        return false;
    QQuickWindow* window = m_view->window();
    // beforeShow gets the window before it can be shown, whether or not start was asked to keep it
    // hidden.
    if (beforeShow)
        beforeShow(*window);
    DeviceController& devices = m_container.read(deviceControllerProvider);
    FavoriteDevicesNotifier* favorites = &m_container.read(favoriteDevicesProvider);
    // Accepted devices are saved as favourites, and the main window is brought forward through the
    // controller, which is captured by reference.
    m_pairing = std::make_unique<AppPairingDecision>(
        Navigator::instance(),
        [favorites](FavoriteDevice device) { return storeFavorite(favorites, std::move(device)); },
        SnackbarService::instance(), TranslationSettings::instance(), [&devices] { devices.showMainWindow(); });
    // The destructor clears this again before m_pairing is destroyed.
    devices.setPairingDecision(m_pairing.get());
    // A hidden start still answers true: the app runs with its window unshown.
    if (hidden) {
        qCDebug(lcInit) << "The root view runs with its window hidden";
        return true;
    }
    window->show();
    qCDebug(lcInit) << "The root view runs with its window shown";
    return true;
}

} // namespace couchwave
