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
#include "ui/settings/settings_page_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/accent_diagnostics_factory.h"
#include "wiring/screen_sources.h"

namespace couchwave {

namespace {

// A coroutine of its own, not a coroutine lambda: what it reads after its wait lives in its
// frame rather than in the callback, which the screen may drop meanwhile.
QCoro::Task<void> restartDiscovery(ScreenSources s)
{
    s.nearby.reset();
    auto restarting = s.discovery.restartMulticast();
    co_await restarting;
    // The quick scan runs on by itself: the screen does not wait for it.
    s.discovery.scan(true);
}

} // namespace

// Each callback keeps its own copy of `s`.
std::unique_ptr<SettingsPageModel> makeSettingsPage(const ScreenSources& s)
{
    SettingsPageModel::Parts parts;
    parts.settings = &s.settings;
    parts.texts = &s.texts;
    parts.serverRunning = [s] { return s.server.state().has_value(); };
    parts.history = &s.history;
    parts.dynamicPrimary = [s]() -> std::optional<QColor> {
        const std::optional<DynamicColors>& colors = s.container.read(dynamicColorsProvider);
        if (!colors)
            return std::nullopt;
        return colors->primary;
    };
    parts.restartServer = [s](QString name, int port) -> QCoro::Task<SettingsPageModel::Parts::ServerAnswer> {
        auto restarting = s.server.restart(std::move(name), port);
        const std::optional<ServerState> started = co_await restarting;
        if (!started)
            co_return std::nullopt;
        co_return std::pair{started->alias, started->port};
    };
    parts.restartDiscovery = [s] { return restartDiscovery(s); };
    parts.openFolder = [](QString path) { openFileNatively(std::move(path)); };
    parts.openUrl = [s](QString url) { s.urls.launch(QUrl(url)); };
    parts.applyAutostart = [](bool enabled) { return applyAutostart(enabled); };
    parts.openAccentColor = [s] { openAccentColorDialog(s.navigator, makeAccentColorParts(s)); };
    parts.openDiagnostics = [s] { openDiagnosticsPage(s.navigator, makeDiagnosticsParts(s)); };

    auto model = std::make_unique<SettingsPageModel>(std::move(parts), s.navigator, s.notices);
    // The model follows the settings, the history and the language itself.
    QObject::connect(&s.server, &NotifierBase::stateChanged, model.get(), &SettingsPageModel::changed);
    return model;
}

} // namespace couchwave
