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

// The window comes and goes with the application's window host: with none, the shell's
// placement is kept, and each window made anew takes the place and size the last one had.
TEST(ShellWindowThatComesAndGoes, EachNewWindowComesAtThePlaceAndSizeOfTheLast)
{
    std::unique_ptr<QWindow> window;
    int made = 0;
    QtShellWindow shellWindow([&]() -> QWindow* {
        ++made;
        window = std::make_unique<QWindow>();
        return window.get();
    });
    test::FakeTimerSource timers;
    AppExit exit{timers, [] {}};
    WindowShell shell(shellWindow, exit, timers, WindowShell::Options{});
    shell.restoreWindowGeometry(WindowGeometry{QPointF(120, 80), QSizeF(640, 560)});
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(shellWindow.isInFront());
    EXPECT_TRUE(shellWindow.hide());

    shell.toggleMainWindow();
    ASSERT_EQ(made, 1);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(640, 560));
    EXPECT_EQ(window->minimumSize(), QSize(int(kMinimumWindowWidth), int(kMinimumWindowHeight)));
    window->setPosition(200, 150);
    window->resize(700, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->position() == QPoint(200, 150) && window->size() == QSize(700, 600); }));

    shell.hideMainWindow();
    shellWindow.setWindow(nullptr);
    window.reset();
    EXPECT_EQ(shellWindow.position(), QPointF(200, 150));
    EXPECT_EQ(shellWindow.size(), QSizeF(700, 600));
    EXPECT_FALSE(shellWindow.isInFront());

    shell.showMainWindow();
    ASSERT_EQ(made, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->position(), QPoint(200, 150));
    EXPECT_EQ(window->size(), QSize(700, 600));
}

} // namespace
} // namespace couchwave
