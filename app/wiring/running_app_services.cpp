/*
 * The running application's services behind the home page. They start the server from the
 * settings, run the start-up scan, and later run the desktop checks. They also answer the system's
 * sleep, wake and quit events. Work that reaches the container goes through ServiceHooks,
 * callbacks that createAppServices fills in; an empty hook makes its step do nothing. The
 * coroutines keep a QPointer to the services and stop after an await once the services are gone.
 * createAppServices also ties the application's exit to the multicast exit announcement, and
 * starts watching sleep events and network changes.
 */
#include "wiring/running_app_services.h"

#include "core/detached_task.h"
#include "core/core_providers.h"
#include "core/logging.h"
#include "core/network_state_notifier.h"
#include "core/persistence.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "core/system_events.h"
#include "desktop/app_exit.h"
#include "desktop/autostart.h"
#include "desktop/sleep_watcher.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/multicast_service.h"
#include "i18n/translation_settings.h"
#include "protocol/server_notifier.h"
#include "ui/shell/accessibility_permission.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/app_providers.h"
#include "wiring/app_server_environment.h"
#include "wiring/discovery_providers.h"

#include <QTimer>

#include <exception>
#include <utility>

namespace couchwave {

RunningAppServices::RunningAppServices(ServerNotifier& server, SettingsNotifier& settings, ServiceHooks hooks,
    const PlatformChannel& channel, SystemEvents& events, ScreenPrompts screens, bool portMigrated, QObject* parent)
    : AppServices(parent)
    , m_server(server)
    , m_settings(settings)
    , m_hooks(std::move(hooks))
    , m_channel(channel)
    , m_events(events)
    , m_screens(screens)
    , m_portMigrated(portMigrated)
{
    // Forwards every change of the server's state as serverStateChanged.
    connect(&m_server, &NotifierBase::stateChanged, this, &AppServices::serverStateChanged);
}

RunningAppServices::~RunningAppServices() = default;

void RunningAppServices::onTabSelected(int tab)
{
    if (m_hooks.selectHomeTab)
        m_hooks.selectHomeTab(tab);
}

bool RunningAppServices::serverRunning() const
{
    // The server runs exactly when its state holds a value.
    return m_server.state().has_value();
}

QCoro::Task<void> RunningAppServices::startAppServices(QPointer<QObject> page)
{
    // Checked after each await, because the services may be destroyed while the coroutine waits.
    QPointer<RunningAppServices> self(this);
    // (The window's colours already follow the theme setting through the theme binding.)
    if (m_hooks.refreshNetwork)
        m_hooks.refreshNetwork();
    // Without a live page, only the network refresh happens.
    if (!page)
        co_return;

    QString failure;
    // The failure is kept as text, so the notice is shown only after checking that the services
    // still exist.
    try {
        auto starting = m_server.startFromSettings();
        co_await starting;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // A failed start is logged and shown as a notice flagged true, and the start-up scan still
    // runs.
    if (!failure.isNull()) {
        qCWarning(lcInit).noquote() << "Starting the server failed:" << failure;
        m_screens.showBottomNotice(failure, true);
    }

    // Shown once, at the start that moved the port.
    if (std::exchange(m_portMigrated, false))
        m_screens.showBottomNotice(m_screens.texts().currentTranslations().server().portChanged(), false);

    // runStep logs a failed scan itself, so start-up goes on to the desktop checks either way.
    auto scanning = runStep(m_hooks.startScan, "Start-up scan");
    co_await scanning;
    if (!self)
        co_return;

    // Delayed by m_desktopChecksDelay, with the services as context so the timer goes with them.
    // page is checked again when the checks run.
    QTimer::singleShot(m_desktopChecksDelay, this, [this, page] {
        runDetached(runDesktopChecks(page), lcInit(), QStringLiteral("The desktop checks failed:"));
    });
}

QCoro::Task<void> RunningAppServices::runDesktopChecks(QPointer<QObject> page)
{
    QPointer<RunningAppServices> self(this);
    // The accessibility prompt needs the page, but autostart is applied even when the page is
    // gone.
    if (page) {
        auto checking = ensureAccessibilityPermission(m_screens, m_channel);
        co_await checking;
        if (!self)
            co_return;
    }
    // Applies autostart as the setting stands at this moment.
    auto applying = applyAutostart(m_settings.state().autostart, m_channel);
    co_await applying;
    if (self)
        Q_EMIT desktopChecksDone();
}

QCoro::Task<void> RunningAppServices::restartServer()
{
    auto restarting = m_server.restartFromSettings();
    co_await restarting;
}

QCoro::Task<void> RunningAppServices::quickScan()
{
    if (!m_hooks.quickScan)
        co_return;
    auto scanning = m_hooks.quickScan();
    co_await scanning;
}

// A missing step is skipped. An exception from making or awaiting a step is logged under its name
// and swallowed, so one failed step does not end the sequence around it.
QCoro::Task<void> RunningAppServices::runStep(const ServiceHooks::Step& step, const char* what)
{
    if (!step)
        co_return;
    try {
        auto running = step();
        co_await running;
    } catch (const std::exception& e) {
        qCWarning(lcInit).noquote() << what << "failed:" << e.what();
    }
}

QCoro::Task<void> RunningAppServices::onSleepEvent(QString event)
{
    QPointer<RunningAppServices> self(this);
    // Any event other than these three strings is ignored.
    if (event == QLatin1String("sleep")) {
        auto announcing = runStep(m_hooks.sendExit, "Exit announcement");
        co_await announcing;
    } else if (event == QLatin1String("woke_up")) {
        // On waking, the steps run in order: network refresh, discovery restart, quick scan. A
        // failed step is logged and the next one still runs.
        if (m_hooks.refreshNetwork)
            m_hooks.refreshNetwork();
        auto restarting = runStep(m_hooks.restartDiscovery, "Discovery restart");
        co_await restarting;
        if (!self)
            co_return;
        auto scanning = runStep(m_hooks.quickScan, "Quick scan");
        co_await scanning;
    } else if (event == QLatin1String("terminate_app")) {
        // The system quits: the same single exit as the tray's Quit, then the host may end.
        if (m_hooks.exitApp) {
            auto exiting = m_hooks.exitApp();
            co_await exiting;
        }
        // The window is terminated even when no exit hook is set.
        m_events.terminateWindow();
    }
}

void RunningAppServices::watchSleepEvents()
{
    // A second call keeps the first watcher.
    if (m_sleepWatcher)
        return;
    // The watcher calls back into the services and is owned by them, so it goes with them.
    m_sleepWatcher = std::make_unique<SleepWatcher>(
        [this](QString event) { return onSleepEvent(std::move(event)); }, m_events);
}

std::unique_ptr<RunningAppServices> createAppServices(StateContainer& container)
{
    ServiceHooks hooks;
    hooks.refreshNetwork = [&container] { container.read(networkStateProvider).refresh(); };
    hooks.selectHomeTab = [&container](int tab) {
        // Tabs out of range dispatch nothing. With N home tabs, only 0 to N-1 select one.
        if (tab >= 0 && tab < int(enumCount<HomeTab>()))
            container.read(homeTabProvider).dispatch(SelectHomeTab{HomeTab(tab)});
    };
    hooks.startScan = [&container] { return container.read(discoveryCoordinatorProvider).scan(true); };
    hooks.quickScan = [&container] { return container.read(discoveryCoordinatorProvider).quickScan(); };
    hooks.restartDiscovery = [&container] { return container.read(discoveryCoordinatorProvider).restartServices(); };
    hooks.sendExit = [&container] { return container.read(multicastServiceProvider).sendExit(); };
    AppExit& exit = container.read(appExitProvider);
    hooks.exitApp = [&exit] { return exit.exitApp(); };
    // The exit's cleanup reuses the exit announcement that is sent before sleep. The last word
    // reads the multicast service anew when it is called.
    exit.setCleanup(hooks.sendExit);
    exit.setLastWord([&container] { container.read(multicastServiceProvider).sendExitWithoutLoop(); });
    // portMigrated is taken from persistence once. startAppServices clears it after the first
    // notice.
    auto services = std::make_unique<RunningAppServices>(container.read(serverProvider),
        container.read(settingsProvider), std::move(hooks), container.read(platformChannelProvider),
        container.read(systemEventsProvider),
        ScreenPrompts(container.read(navigatorProvider), container.read(snackbarProvider),
            container.read(translationSettingsProvider)),
        container.read(persistenceProvider).portMigrated);
    // The sleep watcher runs before the services are handed back.
    services->watchSleepEvents();
    // Made once, with the root view: from here on every change of this device's addresses
    // restarts discovery.
    restartDiscoveryOnNetworkChanges(container);
    return services;
}

} // namespace couchwave
