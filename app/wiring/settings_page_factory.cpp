#include "wiring/settings_page_factory.h"

#include "core/core_providers.h"
#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "desktop/autostart.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_notifier.h"
#include "protocol/url_launcher.h"
#include "ui/navigator.h"
#include "ui/settings_page_model.h"
#include "ui/snackbar_service.h"
#include "wiring/accent_diagnostics_factory.h"
#include "wiring/app_discovery_context.h"

namespace couchwave {

std::unique_ptr<SettingsPageModel> makeSettingsPage(StateContainer& container)
{
    SettingsNotifier* settings = &container.read(settingsProvider);
    ServerNotifier* server = &container.read(serverProvider);
    HistoryNotifier* history = &container.read(historyProvider);
    NearbyDevicesNotifier* nearby = &container.read(nearbyDevicesProvider);
    DiscoveryCoordinator* discovery = &container.read(discoveryCoordinatorProvider);
    AppDiscoveryContext* discoveryContext = &container.read(discoveryContextProvider);
    UrlLauncher* urls = &container.read(urlLauncherProvider);

    SettingsPageModel::Parts parts;
    parts.settings = settings;
    parts.texts = &TranslationSettings::instance();
    parts.serverRunning = [server] { return server->state().has_value(); };
    parts.history = history;
    parts.dynamicPrimary = [&container]() -> std::optional<QColor> {
        const std::optional<DynamicColors>& colors = container.read(dynamicColorsProvider);
        if (!colors)
            return std::nullopt;
        return colors->primary;
    };
    parts.restartServer = [server](QString name, int port) -> QCoro::Task<SettingsPageModel::Parts::ServerAnswer> {
        auto restarting = server->restart(std::move(name), port);
        const std::optional<ServerState> started = co_await restarting;
        if (!started)
            co_return std::nullopt;
        co_return std::pair{started->alias, started->port};
    };
    parts.restartDiscovery = [nearby, discovery, discoveryContext]() -> QCoro::Task<void> {
        nearby->reset();
        auto restarting = discoveryContext->restartMulticast();
        co_await restarting;
        // The quick scan runs on by itself: the screen does not wait for it.
        discovery->scan(true);
    };
    parts.openFolder = [](QString path) { openFileNatively(std::move(path)); };
    parts.openUrl = [urls](QString url) { urls->launch(QUrl(url)); };
    parts.applyAutostart = [](bool enabled) { return applyAutostart(enabled); };
    parts.openAccentColor = [&container] { openAccentColorDialog(Navigator::instance(), makeAccentColorParts(container)); };
    parts.openDiagnostics = [&container] { openDiagnosticsPage(Navigator::instance(), makeDiagnosticsParts(container)); };

    auto model = std::make_unique<SettingsPageModel>(std::move(parts), Navigator::instance(), SnackbarService::instance());
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{server, history})
        QObject::connect(source, &NotifierBase::stateChanged, model.get(), &SettingsPageModel::changed);
    return model;
}

} // namespace couchwave
