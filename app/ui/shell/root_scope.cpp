/*
 * Builds the application's view tree in a fixed order and takes it down in another. start reads
 * the window objects from the container, sets up the theme and colour-scheme following, the
 * server-event notices, the home model, the welcome gate, the window host and the pairing decision
 * registered with the device controller, then shows the window or, for a hidden start, starts the
 * home model's services directly. The destructor unregisters the pairing decision first and then
 * releases the window host before the models and services it uses.
 */
#include "ui/shell/root_scope.h"

#include "core/detached_task.h"
#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/logging.h"
#include "core/persistence.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "desktop/color_scheme_portal.h"
#include "i18n/translation_settings.h"
#include "protocol/device_controller.h"
#include "protocol/server_events_notifier.h"
#include "ui/controls/theme.h"
#include "ui/controls/theme_binding.h"
#include "ui/devices/app_pairing_decision.h"
#include "ui/shell/app_services.h"
#include "ui/shell/home_model.h"
#include "ui/shell/home_screens.h"
#include "ui/shell/navigator.h"
#include "ui/shell/onboarding_model.h"
#include "ui/shell/root_view.h"
#include "ui/shell/root_window_host.h"
#include "ui/shell/server_event_notices.h"
#include "ui/shell/snackbar_service.h"
#include "ui/shell/window_objects.h"

#include <QQuickWindow>

// The root view's logger, defined with it (outside the namespace).
Q_DECLARE_LOGGING_CATEGORY(lcRootView)

namespace couchwave {

namespace {

// The device is taken by value, so it lives in the coroutine's frame across the await.
QCoro::Task<void> storeFavorite(FavoriteDevicesNotifier* favorites, FavoriteDevice device)
{
    auto saving = favorites->save(std::move(device));
    co_await saving;
}

} // namespace

bool startsHidden(const QStringList& arguments)
{
    // QStringList::contains compares case-sensitively here, so "/STARTUP" does not count.
    return arguments.contains(QStringLiteral("/startup")) || arguments.contains(QStringLiteral("-startup"));
}

RootScope::RootScope(StateContainer& container, DeviceController& devices, std::unique_ptr<AppServices> services,
    std::unique_ptr<HomeScreens> screens, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_devices(devices)
    , m_services(std::move(services))
    , m_screens(std::move(screens))
{
}

RootScope::~RootScope()
{
    // The window and its pages go first: they hold on to the services. A pairing page
    // still open declines as it goes.
    if (m_pairing)
        m_devices.setPairingDecision(nullptr);
    // The colour-scheme portal is left to member destruction, which comes after the theme binding
    // that holds it has gone.
    m_windows.reset();
    m_pairing.reset();
    m_screens.reset();
    m_welcome.reset();
    m_home.reset();
    m_serverEvents.reset();
    m_themeBinding.reset();
    m_services.reset();
}

bool RootScope::start(bool hidden, const std::function<void(RootWindowHost&)>& beforeShow)
{
    const WindowObjects objects = readWindowObjects(m_container);
    // Pages slide in the desktop way unless they ask for another style.
    objects.navigator.setDefaultRouteStyle(RouteStyle::desktop);
    // The theme is right before the first frame; the desktop's preference may follow.
    m_colorScheme = std::make_unique<ColorSchemePortal>();
    m_themeBinding = std::make_unique<ThemeBinding>(objects.theme, m_container.read(settingsProvider),
        objects.texts, m_colorScheme.get());
    objects.theme.setDynamicColors(m_container.read(dynamicColorsProvider));
    // Started after the binding exists, so the first scheme it reports reaches the theme.
    runDetached(m_colorScheme->start(), lcRootView(), QStringLiteral("Following the colour scheme failed:"));
    m_serverEvents = std::make_unique<ServerEventNotices>(m_container.read(serverEventsProvider),
        m_container.read(platformChannelProvider), ScreenPrompts(objects.navigator, objects.notices, objects.texts));
    m_home = std::make_unique<HomeModel>(m_services.get(), objects.navigator, objects.notices, objects.texts);
    if (m_screens)
        m_screens->attach(*m_home);
    // The gate reads "welcome_completed" once, now.
    m_welcome = std::make_unique<WelcomeGateModel>(*m_container.read(persistenceProvider).preferences,
        &m_container.read(settingsProvider), &objects.texts);
    m_windows = std::make_unique<RootWindowHost>(objects, *m_home, m_welcome.get());
    // Runs before the pairing decision exists and before any window is made.
    if (beforeShow)
        beforeShow(*m_windows);
    // The lambda captures this reference, so it refers to the controller itself, not to the scope.
    DeviceController& devices = m_devices;
    FavoriteDevicesNotifier* favorites = &m_container.read(favoriteDevicesProvider);
    m_pairing = std::make_unique<AppPairingDecision>(
        objects.navigator,
        [favorites](FavoriteDevice device) { return storeFavorite(favorites, std::move(device)); },
        objects.notices, objects.texts,
        permissionEditorSystem(m_container.read(deviceInfoProvider)), [&devices] { devices.showMainWindow(); });
    // From here the controller routes pairing requests through this decision until the destructor
    // clears it.
    devices.setPairingDecision(m_pairing.get());
    if (hidden) {
        // No window, so no frame: the tray's services start now.
        m_home->afterFirstFrame();
        qCDebug(lcInit) << "The root view runs with its window hidden";
        return true;
    }
    QQuickWindow* window = m_windows->ensureWindow();
    // A window that fails to load was already logged by the view; the start reports false.
    if (!window)
        return false;
    window->show();
    qCDebug(lcInit) << "The root view runs with its window shown";
    return true;
}

} // namespace couchwave
