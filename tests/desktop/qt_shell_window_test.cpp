#include "desktop/app_exit.h"
#include "desktop/shell_window.h"
#include "desktop/window_shell.h"
#include "support/fake_timer_source.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave {
namespace {

// The tray's toggle over a real window of the test's platform, whose window system answers
// an activation only once the event loop gets to it, as a busy application does.
class TrayToggle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 500);
        shell = std::make_unique<WindowShell>(shellWindow, exit, timers, WindowShell::Options{});
    }

    QWindow window;
    QtShellWindow shellWindow{window};
    test::FakeTimerSource timers;
    AppExit exit{timers, [] {}};
    std::unique_ptr<WindowShell> shell;
};

TEST_F(TrayToggle, ASecondClickBeforeTheActivationArrivedHidesTheWindow)
{
    shell->toggleMainWindow();
    ASSERT_TRUE(window.isVisible());
    // Nothing has reached the application yet: to the window system the window is in front.
    ASSERT_FALSE(window.isActive());
    EXPECT_TRUE(shellWindow.isInFront());
    shell->toggleMainWindow();
    EXPECT_FALSE(window.isVisible());
    // The activation that arrives late does not bring it back.
    QTest::qWait(0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(shellWindow.isInFront());
}

TEST_F(TrayToggle, AWindowTheUserLeftForAnotherIsShownAgainAndThenHidden)
{
    shell->toggleMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isActive(); }));
    EXPECT_FALSE(shellWindow.isInFront());

    shell->toggleMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(shellWindow.isInFront());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shell->toggleMainWindow();
    EXPECT_FALSE(window.isVisible());

    // Minimized, it is not in front, even just after it was shown.
    shell->toggleMainWindow();
    window.showMinimized();
    EXPECT_FALSE(shellWindow.isInFront());
}

} // namespace
} // namespace couchwave
