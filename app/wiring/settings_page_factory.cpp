/*
 * Builds the settings screen's model and hands it the application-side hooks it calls back into.
 * AppServiceRestarts restarts the server and discovery, AppSettingsSubscreens opens the accent
 * colour and diagnostics screens, and dynamicPrimary supplies the primary colour if the container
 * has one. Each helper keeps its own copy of the ScreenSources, which holds only references, so
 * the container must outlive the model.
 */
#include "wiring/settings_page_factory.h"

#include "core/detached_task.h"
#include "core/core_providers.h"
#include "core/history_notifier.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/server_notifier.h"
#include "protocol/url_launcher.h"
#include "ui/settings/settings_follow_ups.h"
#include "ui/settings/settings_page_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/accent_diagnostics_factory.h"
#include "wiring/screen_sources.h"

namespace couchwave {

namespace {

// The running application's server and discovery. `s` names what the container owns.
class AppServiceRestarts final : public ServiceRestarts
{
public:
    explicit AppServiceRestarts(const ScreenSources& s) : m_s(s) {}

    // Running means the server's state holds a value.
    bool serverRunning() const override { return m_s.server.state().has_value(); }

    QCoro::Task<ServerAnswer> restartServer(QString name, int port) override
    {
        // A restart that yields no state answers std::nullopt. Otherwise the alias and port are
        // taken from the started state rather than from the arguments.
        auto restarting = m_s.server.restart(std::move(name), port);
        const std::optional<ServerState> started = co_await restarting;
        if (!started)
            co_return std::nullopt;
        co_return std::pair{started->alias, started->port};
    }

    QCoro::Task<void> restartDiscovery() override
    {
        // Nearby devices are cleared first, so the list refills only from what the restarted
        // discovery finds.
        m_s.nearby.reset();
        auto restarting = m_s.discovery.restartMulticast();
        co_await restarting;
        // The quick scan runs on by itself: the screen does not wait for it.
        runDetached(m_s.discovery.scan(true), lcNearbyDevices(), QStringLiteral("Scanning failed:"));
    }

private:
    // Held by value: the copy is only references, valid as long as the container is.
    const ScreenSources m_s;
};

class AppSettingsSubscreens final : public SettingsSubscreens
{
public:
    explicit AppSettingsSubscreens(const ScreenSources& s) : m_s(s) {}

    void openAccentColor() override { couchwave::openAccentColor(m_s); }
    void openDiagnostics() override { couchwave::openDiagnostics(m_s); }

private:
    const ScreenSources m_s;
};

// Returns the primary of the container's dynamic colours, or nothing when the container holds
// none.
std::optional<QColor> dynamicPrimary(StateContainer& container)
{
    const std::optional<DynamicColors>& colors = container.read(dynamicColorsProvider);
    if (!colors)
        return std::nullopt;
    return colors->primary;
}

} // namespace

std::unique_ptr<SettingsPageModel> makeSettingsPage(const ScreenSources& s)
{
    // The colour is read once here, so a later change of the dynamic colours does not reach this
    // model. The restarts are shared with the model, and the subscreens are owned by it.
    auto model = std::make_unique<SettingsPageModel>(s.settings, s.history, s.texts, dynamicPrimary(s.container),
        std::make_shared<AppServiceRestarts>(s),
        s.container.read(platformChannelProvider), s.urls, std::make_unique<AppSettingsSubscreens>(s), s.navigator, s.notices);
    // The model follows the settings, the history and the language itself.
    QObject::connect(&s.server, &NotifierBase::stateChanged, model.get(), &SettingsPageModel::changed);
    return model;
}

} // namespace couchwave
