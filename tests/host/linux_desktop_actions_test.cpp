/*
 * Checks LinuxDesktopActions with and without X11. The X11 checks sit in a disabled test that runs
 * only as a child process in a fresh X11 session. AnswerOnX11ForTheApplicationsOwnWindow starts
 * that child and passes when it exits with 0. The child shows its own Qt window beside a test
 * client's window and follows isAppWindowOnTop, full screen and launch at login through them. The
 * last test, in this offscreen process, expects kNoWindow and a false answer.
 */
#include "linux_desktop_actions.h"
#include "media_action_error.h"

#include "support/run_task.h"
#include "support/x11_session.h"
#include "support/x11_test_client.h"

#include <QFile>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Polls isAppWindowOnTop until it gives expected, since window changes take effect asynchronously.
bool onTop(LinuxDesktopActions& actions, bool expected)
{
    return test::X11TestClient::waitFor(
        [&] { return test::runTask(actions.isAppWindowOnTop()) == expected; });
}

// The host's own actions with Qt on X11 and its main window under openbox.
TEST(LinuxDesktopActionsOnX11, DISABLED_Child)
{
    // The DISABLED_ prefix keeps gtest from running this test in an ordinary pass; it needs the
    // xcb platform that the child session provides.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    LinuxDesktopActions actions;
    test::X11TestClient other(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(other.isOpen());

    QRasterWindow window;
    window.resize(400, 300);
    EXPECT_FALSE(test::runTask(actions.isAppWindowOnTop())); // not shown yet
    window.show();
    window.requestActivate();
    EXPECT_TRUE(onTop(actions, true));

    const quint64 editor = other.createWindow(QStringLiteral("gedit"), QStringLiteral("Gedit"), 7101);
    other.map(editor);
    EXPECT_TRUE(test::X11TestClient::waitFor([&] { return other.isManaged(editor); }));
    other.activate(editor);
    EXPECT_TRUE(test::X11TestClient::waitFor([&] { return other.activeWindow() == editor; }));
    // With another client's window active, the app's window is no longer on top.
    EXPECT_TRUE(onTop(actions, false));

    // Full screen goes to whatever is in front, here the other application's window.
    EXPECT_NO_THROW(test::runTask(actions.toggleFullScreen()));
    EXPECT_TRUE(test::X11TestClient::waitFor([&] {
        return other.netWmState(editor).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN"));
    }));

    // The app's window is brought back through the other client, by its X window id.
    other.activate(window.winId());
    EXPECT_TRUE(onTop(actions, true));
    // A minimized or hidden window also counts as not on top.
    window.showMinimized();
    EXPECT_TRUE(onTop(actions, false));
    window.showNormal();
    window.requestActivate();
    EXPECT_TRUE(onTop(actions, true));
    window.hide();
    EXPECT_TRUE(onTop(actions, false));

    // Launch at login lands in this child's own configuration folder.
    EXPECT_FALSE(test::runTask(actions.launchAtLoginIsEnabled()));
    test::runTask(actions.launchAtLoginEnable(true));
    EXPECT_TRUE(test::runTask(actions.launchAtLoginIsEnabled()));
    // Enabling writes an autostart entry under XDG_CONFIG_HOME, and disabling makes the check
    // false again.
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME")
                              + QStringLiteral("/autostart/com.velkor.couchwave.desktop")));
    test::runTask(actions.launchAtLoginEnable(false));
    EXPECT_FALSE(test::runTask(actions.launchAtLoginIsEnabled()));
}

TEST(LinuxDesktopActions, AnswerOnX11ForTheApplicationsOwnWindow)
{
    const auto session = test::X11Session::start();
    ASSERT_TRUE(session) << test::X11Session::lastError().toStdString();
    QString output;
    // Runs the disabled child by its full name in the session; its output is printed if it exits
    // with anything but 0.
    EXPECT_EQ(session->runChild(QStringLiteral("LinuxDesktopActionsOnX11.DISABLED_Child"), {}, &output), 0)
        << output.toStdString();
}

TEST(LinuxDesktopActions, WithoutX11FullScreenSaysSoAndWindowOnTopAnswersFalse)
{
    // This process runs Qt offscreen: no X11 to read or change windows through.
    LinuxDesktopActions actions;
    try {
        test::runTask(actions.toggleFullScreen());
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "no failure";
    } catch (const MediaActionError& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(FullScreenControl::kNoWindow));
    }
    EXPECT_FALSE(test::runTask(actions.isAppWindowOnTop()));
}

} // namespace
} // namespace couchwave
