/*
 * These tests drive RunningAppServices, the work that follows app startup: starting the server on
 * its configured port, the network refresh and first scan, the delayed desktop checks
 * (accessibility and launch at login), start notices, and sleep, wake and quit events. The fixture
 * builds one set of collaborators per test: a preferences file in a temporary directory, a
 * settings notifier, a server over a fake environment on a free port, and a fake host channel with
 * canned answers. Every hook the services call appends a word to `steps`, so each test checks the
 * order of that work by comparing lists. The file also covers createAppServices over a container
 * from runStartup, and applyAutostart alone.
 */
#include "ui/ui_fixture.h"

#include "core/core_providers.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "core/system_events.h"
#include "desktop/app_exit.h"
#include "desktop/autostart.h"
#include "i18n/translation_settings.h"
#include "protocol/api_answers.h"
#include "protocol/server_notifier.h"
#include "support/fake_platform_channel_handler.h"
#include "support/fake_server_environment.h"
#include "support/free_port.h"
#include "support/loopback_identities.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"
#include "ui/shell/accessibility_permission.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/running_app_services.h"
#include "wiring/startup.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitFor;

// Each test calls make() after SetUp, so that it can choose portMigrated; the services then refer
// to the server, settings, channel and events that the fixture holds.
class PostStartServices : public ::testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        // The file sits in a per-test temporary directory, so no preferences carry over from one
        // test to the next.
        store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
        server = std::make_unique<ServerNotifier>(environment, clock);
        // The desktop checks ask the host about accessibility and the launch-at-login
        // registration, and may then enable it; these answers make the first test expect all three
        // calls.
        host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(true));
        host.answer(QStringLiteral("launchAtLoginIsEnabled"), ChannelResult::value(false));
        host.answer(QStringLiteral("launchAtLoginEnable"), ChannelResult::value(true));
        environment.identity = test::deviceIdentity(0);
        // A port that is free now, so the server start can bind it, and so the failure test can
        // take it first with its own listener.
        environment.settings.port = test::freeTcpPort();
    }

    void TearDown() override
    {
        // The services are released first because they were given the server and settings; the
        // server is then stopped in case the test started it.
        services.reset();
        runTask(server->stop());
    }

    // Hooks that write what they do into `steps`.
    ServiceHooks recordingHooks()
    {
        ServiceHooks hooks;
        hooks.refreshNetwork = [this] { steps.append(QStringLiteral("network")); };
        // The scan hooks record whether the server was up when they ran, which shows whether the
        // scan came after the server start had finished or failed.
        hooks.startScan = [this]() -> QCoro::Task<void> {
            steps.append(server->state() ? QStringLiteral("start scan, server up") : QStringLiteral("start scan, server down"));
            co_return;
        };
        hooks.quickScan = [this]() -> QCoro::Task<void> {
            steps.append(server->state() ? QStringLiteral("scan, server up") : QStringLiteral("scan, server down"));
            co_return;
        };
        hooks.restartDiscovery = [this]() -> QCoro::Task<void> {
            steps.append(QStringLiteral("restart discovery"));
            co_return;
        };
        hooks.sendExit = [this]() -> QCoro::Task<void> {
            steps.append(QStringLiteral("exit announcement"));
            co_return;
        };
        return hooks;
    }

    RunningAppServices& make(bool portMigrated = false)
    {
        services = std::make_unique<RunningAppServices>(
            *server, *settings, recordingHooks(), channel, events, ui.prompts(), portMigrated);
        // The short delay lets desktopChecksDone arrive well within the 3 s the first test waits.
        services->setDesktopChecksDelay(20ms);
        return *services;
    }

    // Only the method names are kept, in the order the fake host received them.
    QStringList hostCalls() const
    {
        QStringList methods;
        for (const auto& call : host.calls())
            methods.append(call.method);
        return methods;
    }

    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsNotifier> settings;
    test::FakeServerEnvironment environment;
    std::unique_ptr<ServerNotifier> server;
    test::FakePlatformChannelHandler host;
    PlatformChannel channel{&host};
    SystemEvents events;
    std::unique_ptr<RunningAppServices> services;
    QStringList steps;
};

TEST_F(PostStartServices, StartTheServerOnItsPortThenScanAndLaterCheckTheDesktop)
{
    RunningAppServices& running = make();
    QSignalSpy checked(&running, &RunningAppServices::desktopChecksDone);
    QObject page;
    // A live QObject stands for the page; runTask waits until the whole start has run.
    runTask(running.startAppServices(&page));

    ASSERT_TRUE(server->state());
    EXPECT_EQ(server->state()->port, environment.settings.port);
    EXPECT_TRUE(running.serverRunning());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("network"), QStringLiteral("start scan, server up")}));
    EXPECT_FALSE(ui.notices.shown());
    // The server is up and the scan has run, yet the host has had no call: the desktop checks have
    // not started.
    EXPECT_TRUE(hostCalls().isEmpty()) << "the desktop checks wait their delay";

    // desktopChecksDone comes once the 20 ms delay has passed and the checks have run.
    ASSERT_TRUE(checked.wait(3000));
    // Autostart is on by default and the host reports no registration: it is made.
    EXPECT_EQ(hostCalls(), (QStringList{QStringLiteral("isAccessibilityTrusted"),
                              QStringLiteral("launchAtLoginIsEnabled"), QStringLiteral("launchAtLoginEnable")}));
    // The last call is launchAtLoginEnable, and it carries enable = true.
    EXPECT_EQ(host.calls().last().args, (QVariantMap{{QStringLiteral("enable"), true}}));
}

TEST_F(PostStartServices, AFailedServerStartShowsItsTextAndTheScanStillRuns)
{
    QTcpServer squatter;
    // The other listener holds the chosen port, so the server's own start on it fails.
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, quint16(environment.settings.port)));
    RunningAppServices& running = make();
    QSignalSpy stateChanges(&running, &AppServices::serverStateChanged);
    QObject page;
    runTask(running.startAppServices(&page));

    EXPECT_FALSE(running.serverRunning());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("network"), QStringLiteral("start scan, server down")}));
    ASSERT_TRUE(ui.notices.shown());
    EXPECT_TRUE(ui.notices.isError());
    EXPECT_FALSE(ui.notices.message().isEmpty());
    // No serverStateChanged is emitted while the server stays down.
    EXPECT_EQ(stateChanges.count(), 0);

    // The restart the warning offers reaches the server, and now it comes up.
    squatter.close();
    runTask(running.restartServer());
    EXPECT_TRUE(running.serverRunning());
    EXPECT_EQ(stateChanges.count(), 1);
}

// A null page ends the start after the network refresh: no server, no scan and no notice, even
// though portMigrated is true here.
TEST_F(PostStartServices, APageGoneBeforeTheServerStartStartsNothingAndShowsNothing)
{
    RunningAppServices& running = make(true);
    runTask(running.startAppServices(nullptr));
    EXPECT_FALSE(running.serverRunning());
    EXPECT_EQ(steps, QStringList{QStringLiteral("network")});
    EXPECT_FALSE(ui.notices.shown());
}

TEST_F(PostStartServices, ThePortChangeNoticeShowsOnceAtTheStartThatMovedThePort)
{
    RunningAppServices& running = make(true);
    QObject page;
    runTask(running.startAppServices(&page));
    ASSERT_TRUE(ui.notices.shown());
    EXPECT_FALSE(ui.notices.isError());
    EXPECT_EQ(ui.notices.message(), ui.texts.currentTranslations().server().portChanged());

    ui.notices.dismiss(ui.notices.currentId());
    // A second start on the same services shows no port notice, so the notice belongs to one start
    // only.
    runTask(running.startAppServices(&page));
    EXPECT_FALSE(ui.notices.shown());
}

// "sleep" gives only the exit announcement; "woke_up" gives the refresh, the discovery restart and
// a quick scan, which sees the server down because it was never started; any other value, such as
// "lid", runs nothing.
TEST_F(PostStartServices, SleepAnnouncesTheExitAndWakingRestartsDiscoveryThenScans)
{
    RunningAppServices& running = make();
    runTask(running.onSleepEvent(QStringLiteral("sleep")));
    EXPECT_EQ(steps, QStringList{QStringLiteral("exit announcement")});

    steps.clear();
    runTask(running.onSleepEvent(QStringLiteral("woke_up")));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("network"), QStringLiteral("restart discovery"),
                         QStringLiteral("scan, server down")}));

    steps.clear();
    runTask(running.onSleepEvent(QStringLiteral("lid")));
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(PostStartServices, ASystemQuitRunsTheOneExitBeforeTheHostMayEnd)
{
    // A real AppExit is wired in: its cleanup is the recording sendExit and its end callback
    // records "end", so both show up in `steps`.
    ServiceHooks hooks = recordingHooks();
    const std::unique_ptr<TimerSource> timers = makeQtTimerSource();
    AppExit exit(*timers, [this] { steps.append(QStringLiteral("end")); });
    exit.setCleanup(hooks.sendExit);
    hooks.exitApp = [&exit] { return exit.exitApp(); };
    services = std::make_unique<RunningAppServices>(*server, *settings, hooks, channel, events, ui.prompts(), false);
    QStringList order;
    // At the moment the window's termination is requested, the steps so far are copied, so `order`
    // shows what had run before it.
    QObject::connect(&events, &SystemEvents::terminateWindowRequested, services.get(),
        [&] { order = steps; order.append(QStringLiteral("terminateWindow")); });
    runTask(services->onSleepEvent(QStringLiteral("terminate_app")));
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("exit announcement"), QStringLiteral("end"), QStringLiteral("terminateWindow")}));

    // A quit already under way (the tray's Quit) is not run again.
    order.clear();
    // `steps` is not cleared, so a second run of the exit would leave four entries ahead of
    // "terminateWindow"; the same three show that the exit did not run again, while the window
    // request was still made.
    runTask(services->onSleepEvent(QStringLiteral("terminate_app")));
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("exit announcement"), QStringLiteral("end"), QStringLiteral("terminateWindow")}));
    // Released here while `exit` and `timers` still exist, since the exitApp hook handed to the
    // services refers to `exit` by reference.
    services.reset();
}

TEST(AppServicesOverTheContainer, TheHomePagesTabReachesTheApplicationsTabState)
{
    test::TempConfigHome home;
    SystemClock clock;
    PlatformChannel hostChannel;
    SystemEvents hostEvents;
    // Startup runs against the temporary config home and the host channel and events made here,
    // and yields the state container.
    auto startup = runStartup({}, {hostChannel, hostEvents, clock});
    std::unique_ptr<StateContainer> container = runTask(std::move(startup));
    ASSERT_TRUE(container);
    {
        auto services = createAppServices(*container);
        EXPECT_FALSE(services->serverRunning());
        // Index 2 selects the devices tab; 9 lies outside the tab range and leaves the state as it
        // was.
        services->onTabSelected(2);
        EXPECT_EQ(container->read(homeTabProvider).state(), HomeTab::devices);
        services->onTabSelected(9);
        EXPECT_EQ(container->read(homeTabProvider).state(), HomeTab::devices);
    }
}

// (registered now, wanted) -> calls made, and whether it succeeded
TEST(Autostart, AsksFirstAndChangesTheRegistrationOnlyWhenItDiffers)
{
    // One row: what the host reports as registered now, the wanted setting, and the host calls
    // expected.
    struct Case
    {
        bool registered;
        bool enable;
        QStringList calls;
    };
    const Case cases[] = {
        {true, true, {QStringLiteral("launchAtLoginIsEnabled")}},
        {false, false, {QStringLiteral("launchAtLoginIsEnabled")}},
        {false, true, {QStringLiteral("launchAtLoginIsEnabled"), QStringLiteral("launchAtLoginEnable")}},
        {true, false, {QStringLiteral("launchAtLoginIsEnabled"), QStringLiteral("launchAtLoginEnable")}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host, so the calls it records start empty.
        test::FakePlatformChannelHandler host;
        host.answer(QStringLiteral("launchAtLoginIsEnabled"), ChannelResult::value(c.registered));
        host.answer(QStringLiteral("launchAtLoginEnable"), ChannelResult::value(true));
        PlatformChannel channel(&host);
        // Each case succeeds: the query answers with a value, and the enable call, when made, also
        // succeeds.
        EXPECT_TRUE(runTask(applyAutostart(c.enable, channel)));
        QStringList calls;
        for (const auto& call : host.calls())
            calls.append(call.method);
        EXPECT_EQ(calls, c.calls) << c.registered << c.enable;
        // The enable argument is checked only in cases where the registration changes.
        if (calls.size() == 2) {
            EXPECT_EQ(host.calls().last().args, (QVariantMap{{QStringLiteral("enable"), c.enable}}));
        }
    }
}

TEST(Autostart, AFailedCallAnswersFalseAndAMissingAnswerCountsAsNotRegistered)
{
    test::FakePlatformChannelHandler failing;
    // An error answer to the first query makes the whole apply answer false.
    failing.answer(QStringLiteral("launchAtLoginIsEnabled"), ChannelResult::error(QStringLiteral("io"), QStringLiteral("no")));
    PlatformChannel broken(&failing);
    EXPECT_FALSE(runTask(applyAutostart(true, broken)));

    test::FakePlatformChannelHandler silent;
    // An answer with no value counts as not registered; with enable false this matches, so only
    // the one query is made.
    silent.answer(QStringLiteral("launchAtLoginIsEnabled"), ChannelResult::value());
    PlatformChannel quiet(&silent);
    EXPECT_TRUE(runTask(applyAutostart(false, quiet)));
    EXPECT_EQ(silent.calls().size(), 1);
}

} // namespace
} // namespace couchwave
