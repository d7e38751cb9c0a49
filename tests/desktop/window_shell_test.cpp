/*
 * Drives WindowShell and AppExit over a FakeShellWindow that records the calls made to it, a
 * FakeTimerSource that moves only when the test advances it, and a save callback that records the
 * text it gets. Moves and resizes are saved after a pause. Restoring and fitting set the minimum,
 * size and place. The close button hides, minimizes or exits as the options say, and the exit runs
 * a time-bounded clean-up at most once. The OneShot hang lets a store or clean-up step wait
 * forever, so those time bounds can be checked.
 */
#include "core/one_shot.h"
#include "desktop/app_exit.h"
#include "desktop/window_shell.h"
#include "desktop/fake_shell_window.h"
#include "support/fake_timer_source.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave {
namespace {

using namespace std::chrono_literals;

// A window shell over a fake window manager, fake timers and a recording store.
class WindowShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counts each clean-up run; when cleanupHangs is set, the run then waits on hang, which
        // nothing gives.
        exit.setCleanup([this]() -> QCoro::Task<void> {
            ++cleanups;
            if (cleanupHangs) {
                auto waiting = hang.wait();
                co_await waiting;
            }
        });
        // Lets the exit hide the fake window, which gives the "hide" the exit tests expect.
        exit.setWindow(&window);
    }
    // A step left hanging ends with its test instead of waiting for ever.
    void TearDown() override { hang.close(); }

    // Builds a shell whose options answer with fixed values; each call replaces the previous
    // shell.
    WindowShell& make(bool closeToTray, bool trayAvailable)
    {
        WindowShell::Options options;
        options.closeToTray = [closeToTray] { return closeToTray; };
        options.trayAvailable = [trayAvailable] { return trayAvailable; };
        // Records each saved text unless storeHangs is set, in which case the write stays pending.
        options.saveDimensions = [this](QString text) -> QCoro::Task<void> {
            if (storeHangs) {
                auto waiting = hang.wait();
                // Closed as the test ends: the fixture is gone.
                if (!co_await waiting)
                    co_return;
            }
            saved.append(text);
        };
        shell = std::make_unique<WindowShell>(window, exit, timers, std::move(options));
        return *shell;
    }

    test::FakeShellWindow window;
    test::FakeTimerSource timers;
    int ends = 0;
    int cleanups = 0;
    bool cleanupHangs = false;
    bool storeHangs = false;
    // Never given: what waits on it hangs until the test ends.
    OneShot<bool> hang;
    AppExit exit{timers, [this] { ++ends; }};
    QStringList saved;
    // Held by the fixture so that make can replace it, and a loop in a test can build one per
    // case.
    std::unique_ptr<WindowShell> shell;
};

TEST_F(WindowShellTest, ThreeMovesWithin300MsWriteOnce300MsAfterTheLast)
{
    WindowShell& s = make(true, true);
    for (int x : {10, 20, 30}) {
        window.place = QPointF(x, 40);
        // Each move restarts the pause, so moves at 0, 100 and 200 ms leave one write due at 500
        // ms.
        s.onMoved();
        timers.advance(100);
    }
    EXPECT_TRUE(saved.isEmpty());
    // The clock is now at 499 ms, one short of 300 ms after the last move.
    timers.advance(199);
    EXPECT_TRUE(saved.isEmpty());
    timers.advance(1);
    // The size written is the fake's default extent, since no resize was made.
    EXPECT_EQ(saved, QStringList{QStringLiteral(R"({"x":30.0,"y":40.0,"width":820.0,"height":680.0})")});
    timers.advance(1000);
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(WindowShellTest, AWindowDraggedOffEveryDisplayKeepsTheSavedGeometry)
{
    WindowShell& s = make(true, true);
    // At x 1280 nothing is written, while x 1279 below is written, so 1280 counts as off every
    // display of the fake.
    window.place = QPointF(1280, 100);
    s.onMoved();
    timers.advance(300);
    EXPECT_TRUE(saved.isEmpty());
    window.extent = QSizeF(500, 500);
    window.place = QPointF(1279, 100);
    s.onMoved();
    // A move and a resize within one pause give one write that carries both.
    s.onResized();
    timers.advance(300);
    EXPECT_EQ(saved, QStringList{QStringLiteral(R"({"x":1279.0,"y":100.0,"width":500.0,"height":500.0})")});
}

TEST_F(WindowShellTest, RestoringSetsTheMinimumThenTheSizeAndThePlace)
{
    WindowShell& s = make(true, true);
    s.restoreWindowGeometry({QPointF(50, 60), QSizeF(900, 600)});
    // The minimum is 400x500 and is set before any resize.
    EXPECT_EQ(window.minimum, QSizeF(400, 500));
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("resize 900x600"), QStringLiteral("move 50,60")}));

    window.calls.clear();
    window.frames = {QRectF(0, 0, 700, 450)};
    s.restoreWindowGeometry({QPointF(900, 60), QSizeF(900, 600)});
    // On a 700x450 display the saved place at x 900 is off every display, so the size is held to
    // 700x500 and the window is centred instead of moved.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("resize 700x500"), QStringLiteral("centre")}));

    window.calls.clear();
    window.knowsPositions = false;
    s.restoreWindowGeometry({QPointF(900, 60), QSizeF(900, 600)});
    // With positions unknown, only the saved size is applied, with no move and no centring.
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("resize 900x600")});
}

// (display, frame, window place and size) -> what the shell asked once the window was framed
TEST_F(WindowShellTest, AFramedWindowThatWouldReachPastItsDisplayShrinksAndMovesToFit)
{
    struct Case
    {
        QRectF display;
        QMarginsF frame;
        QPointF place;
        QSizeF size;
        QStringList calls;
    };
    // Margins of 1 on the left, right and bottom and 24 on top, as a title bar makes.
    const QMarginsF titleBar(1, 24, 1, 1);
    // On 800x600 the window shrinks by the margins to 798 by 575 (600 - 24 - 1) and moves to 1,24
    // so its frame starts at the display's corner. On 480x800 the height already fits (60 + 680 +
    // 1 = 741), so only the width and x change. The 820x680 window at 230,30 fits, so nothing is
    // asked.
    const Case cases[] = {
        {QRectF(0, 0, 800, 600), titleBar, QPointF(0, 0), QSizeF(800, 600),
            {QStringLiteral("resize 798x575"), QStringLiteral("move 1,24")}},
        {QRectF(0, 0, 480, 800), titleBar, QPointF(0, 60), QSizeF(480, 680),
            {QStringLiteral("resize 478x680"), QStringLiteral("move 1,60")}},
        {QRectF(0, 0, 1280, 720), titleBar, QPointF(230, 30), QSizeF(820, 680), {}},
        // The minimum stays; the title bar stays on the display.
        {QRectF(0, 0, 700, 450), titleBar, QPointF(0, -30), QSizeF(700, 500),
            {QStringLiteral("resize 698x500"), QStringLiteral("move 1,24")}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh fake, and make builds a new shell over it.
        window = test::FakeShellWindow();
        window.frames = {c.display};
        window.margins = c.frame;
        window.place = c.place;
        window.extent = c.size;
        WindowShell& s = make(true, true);
        s.fitOnDisplay();
        EXPECT_EQ(window.calls, c.calls) << c.display.width() << "x" << c.display.height();
    }
}

// (close to tray, tray there, hiding works) -> what the window manager saw, whether the
// application ended, whether the shell is idle again
TEST_F(WindowShellTest, TheCloseButtonClosesToTheTrayOrExitsAsTheSettingsSay)
{
    struct Case
    {
        bool closeToTray;
        bool tray;
        bool hideWorks;
        QStringList calls;
        bool ended;
    };
    const Case cases[] = {
        {true, true, true, {QStringLiteral("hide")}, false},
        {true, true, false, {QStringLiteral("hide"), QStringLiteral("minimize")}, false},
        // Nothing could bring a hidden window back.
        {true, false, true, {QStringLiteral("minimize")}, false},
        {false, true, true, {QStringLiteral("hide")}, true},
        {false, false, true, {QStringLiteral("hide")}, true},
        // The exit tries once more to hide what the close could not.
        {false, true, false, {QStringLiteral("hide"), QStringLiteral("hide")}, true},
    };
    for (const Case& c : cases) {
        // A fresh exit for each case, since an exit runs its work once.
        AppExit caseExit(timers, [this] { ++ends; });
        caseExit.setWindow(&window);
        ends = 0;
        saved.clear();
        window = test::FakeShellWindow();
        window.hideWorks = c.hideWorks;
        WindowShell::Options options;
        options.closeToTray = [&c] { return c.closeToTray; };
        options.trayAvailable = [&c] { return c.tray; };
        options.saveDimensions = [this](QString text) -> QCoro::Task<void> {
            saved.append(text);
            co_return;
        };
        WindowShell s(window, caseExit, timers, std::move(options));
        // Leaves a save pending that the close must write out at once.
        s.onMoved();
        auto closing = s.onWindowClose();
        // Runs what is due with no delay, so the close has done its steps before the checks.
        timers.advance(0);
        const auto what = QStringLiteral("to tray %1, tray %2, hide %3").arg(c.closeToTray).arg(c.tray).arg(c.hideWorks);
        EXPECT_EQ(window.calls, c.calls) << what.toStdString();
        EXPECT_EQ(ends == 1, c.ended) << what.toStdString();
        EXPECT_EQ(s.isClosing(), c.ended) << what.toStdString();
        EXPECT_EQ(saved.size(), 1) << what.toStdString();
        // The pending save went with the close.
        EXPECT_FALSE(s.isSavePending()) << what.toStdString();
    }
}

TEST_F(WindowShellTest, AStuckStoreHoldsTheCloseAtMost250MsAndASecondCloseMeanwhileDoesNothing)
{
    WindowShell& s = make(false, true);
    storeHangs = true;
    // The store hangs, so the close waits on the pending save.
    auto closing = s.onWindowClose();
    timers.advance(100);
    // Comes while the first close is still waiting and adds nothing to the calls or the counts.
    auto again = s.onWindowClose();
    timers.advance(149);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(cleanups, 0);
    // At 250 ms the close stops waiting for the store, runs the clean-up and ends the application.
    timers.advance(1);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("hide")});
    // The stuck write never finished, so nothing was recorded.
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(WindowShellTest, TwoExitRequestsRunOneCleanUpBoundedTo400Ms)
{
    cleanupHangs = true;
    // The second request, with its true argument, joins the first one's clean-up rather than
    // running another.
    auto first = exit.exitApp();
    auto second = exit.exitApp(true);
    timers.advance(399);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(ends, 0);
    // The hanging clean-up is cut off at 400 ms, and the application ends.
    timers.advance(1);
    EXPECT_EQ(ends, 1);
    // After the end, a further request starts no clean-up and does not end the application again.
    auto third = exit.exitApp();
    timers.advance(1000);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("hide")});
}

TEST_F(WindowShellTest, ToggleHidesAWindowInFrontAndShowsAnyOther)
{
    WindowShell& s = make(true, true);
    // The fake starts visible and in front, so the first toggle hides it.
    s.toggleMainWindow();
    window.inFront = false;
    window.visible = true; // behind another window, or minimized
    // Visible but not in front, the window is shown rather than hidden.
    s.toggleMainWindow();
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
}

} // namespace
} // namespace couchwave
