#include "core/core_providers.h"
#include "core/tls_identity.h"
#include "desktop/window_shell.h"
#include "protocol/command_client.h"
#include "wiring/app_providers.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_scope.h"
#include "ui/shell/root_window_host.h"
#include "wiring/desktop_shell.h"
#include "wiring/startup.h"

#include "support/app_instance.h"
#include "support/fake_platform_channel_handler.h"
#include "support/free_port.h"
#include "support/fresh_process.h"
#include "support/live_objects.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

constexpr int kLimitMs = 30'000;

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

QCoro::Task<void> settle(QCoro::Task<void> task, bool* done)
{
    co_await task;
    *done = true;
}

// Started with "-startup", the application serves and answers with no QML engine and no
// window. A pairing request shows its page, which makes them; closing to the tray lets them
// go while commands are still answered; the next show makes them again, at the home page.
TEST(HiddenStart, ServesPairsAndAnswersWithAWindowOnlyWhileOneIsShown)
{
    test::inFreshProcess([] {
        test::TempConfigHome home;
        const int port = test::freeTcpPort();
        home.writePreferences(QStringLiteral(R"({"port": %1, "welcome_completed": true})")
                                  .arg(port)
                                  .toUtf8());
        test::LiveObjects live;
        const auto made = [&live] { return std::pair(live.count<QQmlEngine>(), live.count<QQuickWindow>()); };
        using Made = std::pair<int, int>;

        SystemClock clock;
        test::FakePlatformChannelHandler host;
        // The desktop carries out every command.
        host.setResponder([](QString, QVariantMap) -> QCoro::Task<ChannelResult> { co_return ChannelResult::value(true); });
        PlatformChannel channel(&host);
        SystemEvents events;
        RunningApplication app;
        test::runTask(startApplication({QStringLiteral("-startup")}, {channel, events, clock}, &app));
        ASSERT_TRUE(app.root && app.shell);
        HomeModel* homeModel = app.root->home();
        ASSERT_TRUE(QTest::qWaitFor([&] { return homeModel->servicesStarted(); }, kLimitMs));
        EXPECT_EQ(made(), Made(0, 0));

        // A pairing request: its page comes, in a window made for it and shown.
        test::AppInstance phone(QStringLiteral("Phone"));
        phone.start();
        Device target;
        target.ip = QStringLiteral("127.0.0.1");
        target.port = port;
        target.fingerprint = app.container->read(securityContextProvider).state().certificateHash;
        target.alias = QStringLiteral("Desk");
        target.deviceType = DeviceType::linux;
        target.deviceModel = QStringLiteral("Linux");
        Navigator& navigator = app.container->read(navigatorProvider);
        bool paired = false;
        auto pairing = settle(phone.read(commandClientProvider).requestPairing(target), &paired);
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.topRoute() != nullptr; }, kLimitMs));
        EXPECT_EQ(made(), Made(1, 1));
        QQuickWindow* window = app.root->windows()->window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, kLimitMs));
        QObject* request = navigator.topRoute()->property("model").value<QObject*>();
        ASSERT_TRUE(request);
        QMetaObject::invokeMethod(request, "approve");
        ASSERT_TRUE(QTest::qWaitFor([&] { return paired && phone.read(favoriteDevicesProvider).find(target.fingerprint); },
            kLimitMs));

        // Closed to the tray: the window, its scene and its engine go; commands are answered.
        app.shell->windowShell().hideMainWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return made() == Made(0, 0); }, kLimitMs));
        const qsizetype calls = host.calls().size();
        test::runTask(phone.read(commandClientProvider).sendMediaAction(MediaAction::volumeUp, target));
        EXPECT_GT(host.calls().size(), calls);
        EXPECT_EQ(made(), Made(0, 0));

        // Shown again: made anew, at the home page.
        app.shell->windowShell().showMainWindow();
        EXPECT_EQ(made(), Made(1, 1));
        window = app.root->windows()->window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return findItem(window->contentItem(), QStringLiteral("homePage")); }, kLimitMs));
        app.shell->windowShell().hideMainWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return made() == Made(0, 0); }, kLimitMs));
    });
}

} // namespace
} // namespace couchwave
