#include "ui/root_scope.h"

#include "core/core_providers.h"
#include "core/logging.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "desktop/color_scheme_portal.h"
#include "i18n/translation_settings.h"
#include "protocol/server_events_notifier.h"
#include "ui/app_services.h"
#include "ui/home_model.h"
#include "ui/navigator.h"
#include "ui/root_view.h"
#include "ui/server_event_notices.h"
#include "ui/snackbar_service.h"
#include "ui/theme.h"
#include "ui/theme_binding.h"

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
    m_home.reset();
    m_serverEvents.reset();
    m_themeBinding.reset();
    m_services.reset();
}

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
    m_view = std::make_unique<RootView>(TranslationSettings::instance());
    if (!m_view->load(*m_home))
        return false;
    QQuickWindow* window = m_view->window();
    if (beforeShow)
        beforeShow(*window);
    if (hidden) {
        qCDebug(lcInit) << "The root view runs with its window hidden";
        return true;
    }
    window->show();
    qCDebug(lcInit) << "The root view runs with its window shown";
    return true;
}

} // namespace couchwave
