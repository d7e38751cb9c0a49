#pragma once

#include "ui/shell/app_services.h"
#include "ui/shell/screen_prompts.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace couchwave {

class PlatformChannel;
class ServerNotifier;
class SettingsNotifier;
class SleepWatcher;
class StateContainer;
class SystemEvents;

// What the post-start services need of discovery and of the network state. Each hook may be
// empty: that step is then skipped. Discovery's hooks may throw; failures are logged.
struct ServiceHooks
{
    using Step = std::function<QCoro::Task<void>()>;
    // Reads this device's addresses again.
    std::function<void()> refreshNetwork;
    // The start's scan: browse, a forced announcement of three datagrams, the paired devices
    // and a configured range; no recheck, no subnet sweep.
    Step startScan;
    // Recheck and one announcement (wake, server restart).
    Step quickScan;
    Step restartDiscovery;
    // The exit announcement to nearby devices.
    Step sendExit;
    // The application's one orderly exit (a system quit goes through it).
    Step exitApp;
    // The home page showed this tab (HomeTab order).
    std::function<void(int)> selectHomeTab;
};

// The application's services as the home page starts them: the HTTPS server from the
// settings, the port-change notice, the start's discovery scan, and two seconds later the
// accessibility check and the launch-at-login registration; and the reaction to sleep,
// wake and a system quit.
class RunningAppServices : public AppServices
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDesktopChecksDelay{2'000};

    // Everything given must outlive the services; `screens` show their notices and sheets.
    // `portMigrated`: this start moved the stored port (the notice shows once).
    RunningAppServices(ServerNotifier& server, SettingsNotifier& settings, ServiceHooks hooks,
        const PlatformChannel& channel, SystemEvents& events, ScreenPrompts screens, bool portMigrated,
        QObject* parent = nullptr);
    ~RunningAppServices() override;

    QCoro::Task<void> startAppServices(QPointer<QObject> page) override;
    void onTabSelected(int tab) override;
    QCoro::Task<void> restartServer() override;
    QCoro::Task<void> quickScan() override;
    bool serverRunning() const override;

    // "sleep", "woke_up" or "terminate_app"; any other text does nothing.
    QCoro::Task<void> onSleepEvent(QString event);

    // Listens to logind's sleep and wake and to the host's system quit from now on.
    void watchSleepEvents();

    void setDesktopChecksDelay(std::chrono::milliseconds delay) { m_desktopChecksDelay = delay; }

Q_SIGNALS:
    // The desktop checks two seconds after the start have run.
    void desktopChecksDone();

private:
    QCoro::Task<void> runDesktopChecks(QPointer<QObject> page);
    QCoro::Task<void> runStep(const ServiceHooks::Step& step, const char* what);

    ServerNotifier& m_server;
    SettingsNotifier& m_settings;
    ServiceHooks m_hooks;
    const PlatformChannel& m_channel;
    SystemEvents& m_events;
    ScreenPrompts m_screens;
    bool m_portMigrated;
    std::chrono::milliseconds m_desktopChecksDelay = kDesktopChecksDelay;
    std::unique_ptr<SleepWatcher> m_sleepWatcher;
};

// The services of the running application over its container, listening to sleep, wake
// and a system quit; the exit's clean-up is the exit announcement.
std::unique_ptr<RunningAppServices> createAppServices(StateContainer& container);

} // namespace couchwave
