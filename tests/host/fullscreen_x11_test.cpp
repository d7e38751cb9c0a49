/*
 * Runs FullScreenControl over X11FullScreenDesktop against windows that a test client makes in a
 * fresh X11 session. The control's choice between F and the window manager's toggle is checked by
 * what the window manager and the client actually record. SetUp gives each test its own session,
 * client, connection, desktop and control. showInFront puts a window in front, and waitFor polls
 * until the window manager has caught up. The client's windows do not react to F here, so a sent F
 * shows only in keysPressed, while the window manager's toggle shows in _NET_WM_STATE.
 */
#include "full_screen_control.h"
#include "media_action_error.h"
#include "x11_full_screen_desktop.h"

#include "support/run_task.h"
#include "support/x11_session.h"
#include "support/x11_test_client.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

const QString kFullScreen = QStringLiteral("_NET_WM_STATE_FULLSCREEN");

// Full-screen control against real windows under Xvfb and openbox.
class FullScreenOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session = test::X11Session::start();
        ASSERT_TRUE(m_session) << test::X11Session::lastError().toStdString();
        // The client and the connection both open the session's display: the client makes and
        // inspects windows, and the connection serves the desktop under test.
        m_client = std::make_unique<test::X11TestClient>(m_session->display());
        m_x11 = X11Connection::open(m_session->display());
        ASSERT_TRUE(m_client->isOpen() && m_x11);
        // No session bus: the players here offer no MPRIS switch.
        m_desktop = std::make_unique<X11FullScreenDesktop>(
            *m_x11, MprisFullScreen(QDBusConnection(QStringLiteral("couchwave-no-bus"))));
        // The control drives the desktop, and the desktop the connection; declared last, the
        // control is destroyed first.
        m_control = std::make_unique<FullScreenControl>(*m_desktop);
    }

    // Creates a window with the given instance, class and pid, maps it, and waits until the window
    // manager manages it and makes it active, so frontmostApplication finds it.
    quint64 showInFront(const char* instance, const char* className, qint64 pid)
    {
        const quint64 window = m_client->createWindow(QString::fromLatin1(instance),
                                                      QString::fromLatin1(className), pid);
        m_client->map(window);
        EXPECT_TRUE(test::X11TestClient::waitFor([&] { return m_client->isManaged(window); }));
        m_client->activate(window);
        EXPECT_TRUE(
            test::X11TestClient::waitFor([&] { return m_client->activeWindow() == window; }));
        return window;
    }

    // Polls until _NET_WM_STATE has or lacks the full-screen atom, as on asks, and returns
    // waitFor's verdict.
    bool waitForFullScreen(quint64 window, bool on)
    {
        return test::X11TestClient::waitFor(
            [&] { return m_client->netWmState(window).contains(kFullScreen) == on; });
    }

    std::unique_ptr<test::X11Session> m_session;
    std::unique_ptr<test::X11TestClient> m_client;
    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<X11FullScreenDesktop> m_desktop;
    std::unique_ptr<FullScreenControl> m_control;
};

TEST_F(FullScreenOnX11, TogglesTheFrontmostWindowThroughTheWindowManager)
{
    const quint64 editor = showInFront("gedit", "Gedit", 5101);
    const auto app = m_desktop->frontmostApplication();
    ASSERT_TRUE(app);
    // The frontmost app holds the class, the instance, the pid and the window id, in that order.
    EXPECT_EQ(*app, (FrontmostApp{"Gedit", "gedit", 5101, editor}));

    EXPECT_NO_THROW(test::runTask(m_control->toggle()));
    EXPECT_TRUE(waitForFullScreen(editor, true));
    // The state read back and the frame agree: the window now covers the whole screen.
    EXPECT_TRUE(m_desktop->focusedWindowIsFullScreen(*app));
    ASSERT_EQ(m_desktop->screens().size(), 1);
    EXPECT_TRUE(test::X11TestClient::waitFor(
        [&] { return m_desktop->focusedWindowFrame(*app) == m_desktop->screens().first().frame; }));

    // A second toggle turns full screen off, and no key ever reached the editor: both toggles went
    // through the window manager.
    EXPECT_NO_THROW(test::runTask(m_control->toggle()));
    EXPECT_TRUE(waitForFullScreen(editor, false));
    EXPECT_TRUE(m_client->keysPressed(editor).isEmpty());
}

TEST_F(FullScreenOnX11, APlayerGetsItsOwnKey)
{
    const quint64 player = showInFront("vlc", "vlc", 5102);
    EXPECT_NO_THROW(test::runTask(m_control->toggle()));
    // A player gets F and only F, and the window manager's state is left unchanged.
    EXPECT_TRUE(test::X11TestClient::waitFor(
        [&] { return m_client->keysPressed(player) == QStringList{QStringLiteral("f")}; }));
    EXPECT_FALSE(m_client->netWmState(player).contains(kFullScreen));
}

TEST_F(FullScreenOnX11, ABrowserThatIgnoresFGetsTheWindowManagersToggle)
{
    const quint64 browser = showInFront("Navigator", "firefox", 5103);
    EXPECT_NO_THROW(test::runTask(m_control->toggle()));
    EXPECT_TRUE(waitForFullScreen(browser, true));
    // Exactly one F was sent; the window ignored it, so the window manager's toggle followed.
    EXPECT_EQ(m_client->keysPressed(browser), QStringList{QStringLiteral("f")});
}

// Returns the MediaActionError message from one toggle, or an empty string when the toggle
// succeeds.
QString failureOf(FullScreenControl& control)
{
    try {
        test::runTask(control.toggle());
    } catch (const MediaActionError& e) {
        return e.message();
    }
    return QString();
}

TEST_F(FullScreenOnX11, NothingInFrontSaysSo)
{
    // With no window mapped there is no frontmost app, and the toggle fails with kNoWindow.
    EXPECT_FALSE(m_desktop->frontmostApplication());
    EXPECT_EQ(failureOf(*m_control), QString::fromLatin1(FullScreenControl::kNoWindow));
}

TEST_F(FullScreenOnX11, AWindowHeldAtItsSizeCannotGrow)
{
    const quint64 dialog = m_client->createWindow(QStringLiteral("gedit"), QStringLiteral("Gedit"), 5105);
    // The fixed size is set before mapping, so it is in place when the window manager first
    // manages the window.
    m_client->setFixedSize(dialog, QSize(400, 300));
    m_client->map(dialog);
    ASSERT_TRUE(test::X11TestClient::waitFor([&] { return m_client->isManaged(dialog); }));
    m_client->activate(dialog);
    ASSERT_TRUE(test::X11TestClient::waitFor([&] { return m_client->activeWindow() == dialog; }));
    // A window held at its size fails with kCannotGrow and is left out of full screen.
    EXPECT_EQ(failureOf(*m_control), QString::fromLatin1(FullScreenControl::kCannotGrow));
    EXPECT_FALSE(m_client->netWmState(dialog).contains(kFullScreen));
}

TEST_F(FullScreenOnX11, AMaximizedWindowIsNotFullScreenLike)
{
    const quint64 editor = showInFront("gedit", "Gedit", 5104);
    const auto app = m_desktop->frontmostApplication();
    ASSERT_TRUE(app);
    EXPECT_FALSE(m_desktop->focusedWindowIsFullScreen(*app));
    // An EWMH _NET_WM_STATE request: 1 is the add action, the two atoms are the states to add, and
    // the next 1 marks a normal application as the source.
    ASSERT_TRUE(m_x11->sendToWindowManager(
        editor, "_NET_WM_STATE",
        {1, long(m_x11->atom("_NET_WM_STATE_MAXIMIZED_VERT")),
         long(m_x11->atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1, 0}));
    EXPECT_TRUE(test::X11TestClient::waitFor([&] {
        return m_client->netWmState(editor).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }));
    // Maximized: the frame fills the work area (here the whole screen, as no panel runs).
    EXPECT_TRUE(test::X11TestClient::waitFor([&] {
        return m_desktop->focusedWindowFrame(*app) == m_desktop->screens().first().visibleFrame;
    }));
    // Neither the state nor the maximized frame makes the window full-screen-like.
    EXPECT_FALSE(isFullScreenLike(m_desktop->focusedWindowIsFullScreen(*app),
                                  m_desktop->focusedWindowFrame(*app), m_desktop->screens()));
}

} // namespace
} // namespace couchwave
