#include "ui/root_scope.h"

#include "core/core_providers.h"
#include "core/logging.h"
#include "core/persistence.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "desktop/color_scheme_portal.h"
#include "desktop/app_exit.h"
#include "i18n/translation_settings.h"
#include "protocol/device_controller.h"
#include "protocol/server_events_notifier.h"
#include "protocol/url_launcher.h"
#include "ui/about_model.h"
#include "ui/app_services.h"
#include "ui/home_model.h"
#include "ui/navigator.h"
#include "ui/onboarding_model.h"
#include "ui/root_view.h"
#include "ui/server_event_notices.h"
#include "ui/snackbar_service.h"
#include "ui/theme.h"
#include "ui/theme_binding.h"

#include <QEvent>
#include <QPointer>
#include <QQuickWindow>

namespace couchwave {

bool startsHidden(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("/startup")) || arguments.contains(QStringLiteral("-startup"));
}

RootScope::RootScope(StateContainer& container, std::unique_ptr<AppServices> services, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_services(std::move(services))
{
}

RootScope::~RootScope()
{
    // The window and its pages go first: they hold on to the services.
    m_view.reset();
    m_welcome.reset();
    m_home.reset();
    m_serverEvents.reset();
    m_themeBinding.reset();
    m_services.reset();
}

bool RootScope::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && m_view && watched == m_view->window())
        AppExit::shared().exitApp(true);
    return QObject::eventFilter(watched, event);
}

bool RootScope::start(bool hidden)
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
    m_home->setAboutFactory([this] {
        return std::make_unique<AboutModel>(
            m_container.read(appVersionProvider), m_container.read(urlLauncherProvider), Navigator::instance());
    });
    // The gate reads "welcome_completed" once, now.
    m_welcome = std::make_unique<WelcomeGateModel>(*m_container.read(persistenceProvider).preferences,
        &m_container.read(settingsProvider), &TranslationSettings::instance());
    m_view = std::make_unique<RootView>(TranslationSettings::instance());
    if (!m_view->load(*m_home, m_welcome.get()))
        return false;
    QQuickWindow* window = m_view->window();
    AppExit::shared().setWindow(window);
    // Until the application has a tray to live in, closing the window ends it.
    window->installEventFilter(this);
    // A second start and an approved pairing bring this window forward.
    m_container.read(deviceControllerProvider).setShowMainWindow([window = QPointer<QQuickWindow>(window)] {
        if (!window)
            return;
        window->show();
        window->raise();
        window->requestActivate();
    });
    if (hidden) {
        qCDebug(lcInit) << "The root view runs with its window hidden";
        return true;
    }
    window->show();
    qCDebug(lcInit) << "The root view runs with its window shown";
    return true;
}

} // namespace couchwave
