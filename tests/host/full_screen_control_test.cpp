/*
 * Drives FullScreenControl's choice of keys through a scripted FullScreenDesktop, and checks
 * isFullScreenLike against fixed screen geometry. Each case's setUp changes FakeDesktop's public
 * fields, and its overrides read those fields. Whenever a key or the player's switch is used, an
 * entry is appended to log, so a case asserts both the MediaActionError message and the exact
 * sequence of sends. A posted F moves frameAfterF and fullScreenAfterF into the current state,
 * which is how a case scripts the window's reply. SlowPlayerDesktop pauses inside the player
 * switch to show that two toggles started together run one after the other.
 */
#include "full_screen_control.h"
#include "media_action_error.h"

#include "support/run_task.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// One 1920 by 1080 screen whose usable area starts 32 points down and is 32 shorter, so a
// maximized frame (kUsable) differs from a full-screen one (kScreen).
const QRectF kScreen(0, 0, 1920, 1080);
const QRectF kUsable(0, 32, 1920, 1048); // less a top panel
// An ordinary window well inside both areas; it is the frame before F unless a case changes it.
const QRectF kWindow(100, 100, 800, 600);

// A desktop whose frontmost window reacts to F as the case says.
class FakeDesktop final : public FullScreenDesktop
{
public:
    // Empty means no application is in front; cases fill it with appOf.
    std::optional<FrontmostApp> app;
    bool textInput = false;
    // frame is what the control reads before F; it is replaced by frameAfterF only when F posts,
    // and the equal defaults mean F changes nothing.
    std::optional<QRectF> frame = kWindow;
    std::optional<QRectF> frameAfterF = kWindow;
    bool fullScreen = false;
    bool fullScreenAfterF = false;
    // When false, sendBareF reports failure and leaves frame and fullScreen as they were.
    bool fPosts = true;
    bool shortcutPosts = true;
    // Empty means the player offers no switch of its own; true or false is the switch's answer.
    std::optional<bool> playerAnswer;
    // Ordered record of what reached the desktop: "F", "shortcut" or "player".
    QStringList log;

    std::optional<FrontmostApp> frontmostApplication() override { return app; }
    bool focusedElementIsTextInput(const FrontmostApp&) override { return textInput; }
    std::optional<QRectF> focusedWindowFrame(const FrontmostApp&) override { return frame; }
    bool focusedWindowIsFullScreen(const FrontmostApp&) override { return fullScreen; }
    QList<ScreenArea> screens() override { return {{kScreen, kUsable}}; }

    // The attempt is logged even when it fails, so cases whose F cannot be posted still expect "F"
    // in the log.
    bool sendBareF(const FrontmostApp&) override
    {
        log << QStringLiteral("F");
        if (fPosts) {
            frame = frameAfterF;
            fullScreen = fullScreenAfterF;
        }
        return fPosts;
    }
    const char* sendFullScreenShortcut(const std::optional<FrontmostApp>&) override
    {
        log << QStringLiteral("shortcut");
        // nullptr means the shortcut was posted; otherwise FullScreenControl::kRefused is the
        // reason, which OtherApp and BrowserUnchanged expect as their failure.
        return shortcutPosts ? nullptr : FullScreenControl::kRefused;
    }
    QCoro::Task<std::optional<bool>> togglePlayerFullScreen(const FrontmostApp&) override
    {
        // "player" is logged only when an answer is scripted, so a player without a switch shows
        // no entry and goes on to F, as PlayerFCannotBePosted expects.
        if (playerAnswer)
            log << QStringLiteral("player");
        co_return playerAnswer;
    }
};

// Builds a frontmost app from two Latin-1 strings; 4242 and 7 are fixed and no case depends on
// them.
FrontmostApp appOf(const char* id, const char* name)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), 4242, 7};
}

struct ToggleCase
{
    const char* label;
    // Scripts the desktop before FullScreenControl is built over it.
    std::function<void(FakeDesktop&)> setUp;
    // None when a toggle was sent, else the reason given.
    const char* failure;
    // Compared whole, so an extra shortcut after F fails a case that expects F alone.
    QStringList log;
};

// Lets gtest print a case by its label instead of dumping the struct with its std::function.
void PrintTo(const ToggleCase& value, std::ostream* os)
{
    *os << value.label;
}

class FullScreenDecision : public ::testing::TestWithParam<ToggleCase>
{
};

TEST_P(FullScreenDecision, SendsTheKeysOfItsPath)
{
    FakeDesktop desktop;
    GetParam().setUp(desktop);
    FullScreenControl control(desktop);
    QString failure;
    // MediaActionError is the failure the cases expect; its message is kept for comparison, and
    // any other exception escapes and fails the test.
    try {
        test::runTask(control.toggle());
    } catch (const MediaActionError& e) {
        failure = e.message();
    }
    // A null failure in the case becomes an empty QString, which matches the empty failure left
    // when toggle() does not throw.
    EXPECT_EQ(failure, QString::fromLatin1(GetParam().failure));
    EXPECT_EQ(desktop.log, GetParam().log);
}

// Expected logs shared by several cases.
const QStringList kF{QStringLiteral("F")};
const QStringList kShortcut{QStringLiteral("shortcut")};
const QStringList kFThenShortcut{QStringLiteral("F"), QStringLiteral("shortcut")};

// A recognised player gets its own switch if it has one, else a bare F; ids org.videolan.vlc, vlc
// and mpv are recognised, and so is the name exactly "VLC" but not "vlc". A browser gets F, and
// the shortcut follows only when its window neither went full screen nor changed frame. Any other
// app, and no app at all, gets the shortcut.
INSTANTIATE_TEST_SUITE_P(
    Paths, FullScreenDecision,
    ::testing::Values(
        ToggleCase{"NoFrontmostApp", [](FakeDesktop&) {}, nullptr, kShortcut},
        ToggleCase{"VlcById", [](FakeDesktop& d) { d.app = appOf("org.videolan.vlc", ""); }, nullptr, kF},
        ToggleCase{"VlcByX11Class", [](FakeDesktop& d) { d.app = appOf("vlc", "vlc"); }, nullptr, kF},
        ToggleCase{"AnyAppNamedVlc", [](FakeDesktop& d) { d.app = appOf("x.y", "VLC"); }, nullptr, kF},
        ToggleCase{"NameIsCaseSensitive", [](FakeDesktop& d) { d.app = appOf("x.y", "vlc"); }, nullptr,
                   kShortcut},
        ToggleCase{"PlayerWithTextField",
                   [](FakeDesktop& d) {
                       // Even a recognised player gets the shortcut instead of F while a text
                       // field has focus.
                       d.app = appOf("vlc", "vlc");
                       d.textInput = true;
                   },
                   nullptr, kShortcut},
        ToggleCase{"PlayerOwnSwitch",
                   [](FakeDesktop& d) {
                       d.app = appOf("mpv", "mpv");
                       // The player's own switch succeeds, so neither F nor the shortcut follows.
                       d.playerAnswer = true;
                   },
                   nullptr, {QStringLiteral("player")}},
        ToggleCase{"PlayerRefusesItsSwitch",
                   [](FakeDesktop& d) {
                       d.app = appOf("mpv", "mpv");
                       // A false answer is final: kPlayerRefused is thrown with no fallback to F.
                       d.playerAnswer = false;
                   },
                   FullScreenControl::kPlayerRefused, {QStringLiteral("player")}},
        ToggleCase{"PlayerFCannotBePosted",
                   [](FakeDesktop& d) {
                       d.app = appOf("mpv", "mpv");
                       // With no switch scripted the player gets F; when F cannot be posted the
                       // toggle fails with kKeyNotSent instead of trying the shortcut.
                       d.fPosts = false;
                   },
                   FullScreenControl::kKeyNotSent, kF},
        ToggleCase{"OtherApp",
                   [](FakeDesktop& d) {
                       d.app = appOf("org.gnome.TextEditor", "gnome-text-editor");
                       // An unrecognised app goes straight to the shortcut, and a refusal there
                       // surfaces as kRefused.
                       d.shortcutPosts = false;
                   },
                   FullScreenControl::kRefused, kShortcut},
        ToggleCase{"BrowserGoesFullScreen",
                   [](FakeDesktop& d) {
                       d.app = appOf("firefox", "Navigator");
                       // Reporting full screen after F is enough; no shortcut follows.
                       d.fullScreenAfterF = true;
                   },
                   nullptr, kF},
        ToggleCase{"BrowserWindowResizes",
                   [](FakeDesktop& d) {
                       d.app = appOf("Google-chrome", "google-chrome");
                       // Worked number: the frame widens from 800 to 803 points wide, which counts
                       // as a reaction to F.
                       d.frameAfterF = kWindow.adjusted(0, 0, 3, 0);
                   },
                   nullptr, kF},
        ToggleCase{"BrowserUnchanged",
                   [](FakeDesktop& d) {
                       d.app = appOf("com.apple.Safari", "Safari");
                       // The edges move by only 1 and 2 points, which counts as no change, so the
                       // shortcut follows F and its refusal becomes the failure.
                       d.frameAfterF = kWindow.adjusted(1, 1, 2, 2);
                       d.shortcutPosts = false;
                   },
                   FullScreenControl::kRefused, kFThenShortcut},
        ToggleCase{"BrowserWithoutFrame",
                   [](FakeDesktop& d) {
                       d.app = appOf("Chromium", "chromium");
                       // With no frame before or after F the reaction cannot be judged, so the
                       // shortcut follows; it posts, so nothing fails.
                       d.frame.reset();
                       d.frameAfterF.reset();
                   },
                   nullptr, kFThenShortcut},
        ToggleCase{"BrowserLosesFrame",
                   [](FakeDesktop& d) {
                       d.app = appOf("Chromium", "chromium");
                       // A frame that disappears after F is likewise not taken as a reaction.
                       d.frameAfterF.reset();
                   },
                   nullptr, kFThenShortcut},
        ToggleCase{"BrowserFCannotBePosted",
                   [](FakeDesktop& d) {
                       d.app = appOf("firefox", "Navigator");
                       // As with players, an F that cannot be posted ends the toggle with
                       // kKeyNotSent.
                       d.fPosts = false;
                   },
                   FullScreenControl::kKeyNotSent, kF}),
    [](const auto& param) { return std::string(param.param.label); });

// Inputs to isFullScreenLike (the window's full-screen state and its frame if known) with the
// expected verdict.
struct FullScreenLikeCase
{
    const char* label;
    bool state;
    std::optional<QRectF> frame;
    bool expected;
};

void PrintTo(const FullScreenLikeCase& value, std::ostream* os)
{
    *os << value.label;
}

class FullScreenLike : public ::testing::TestWithParam<FullScreenLikeCase>
{
};

TEST_P(FullScreenLike, ComparesTheWindowWithEachScreen)
{
    // A second screen to the right of the first, with no panel: its usable area is the whole
    // screen.
    const QRectF second(1920, 0, 1280, 720);
    const QList<ScreenArea> screens{{kScreen, kUsable}, {second, second}};
    EXPECT_EQ(isFullScreenLike(GetParam().state, GetParam().frame, screens), GetParam().expected);
}

// Worked numbers: WithinTwoPoints moves every edge 2 points inward (2,2 to 1918,1078) and still
// counts; ShortOfTheEdge moves only the left edge 3 points and does not; Maximized fills the first
// screen's usable area and does not count.
INSTANTIATE_TEST_SUITE_P(
    Frames, FullScreenLike,
    ::testing::Values(FullScreenLikeCase{"StateSaysSo", true, std::nullopt, true},
                      FullScreenLikeCase{"NoFrame", false, std::nullopt, false},
                      FullScreenLikeCase{"Maximized", false, kUsable, false},
                      FullScreenLikeCase{"WholeScreen", false, kScreen, true},
                      FullScreenLikeCase{"WithinTwoPoints", false, kScreen.adjusted(2, 2, -2, -2), true},
                      FullScreenLikeCase{"ShortOfTheEdge", false, kScreen.adjusted(3, 0, 0, 0), false},
                      FullScreenLikeCase{"NormalWindow", false, kWindow, false},
                      // A screen without panels has no usable area smaller than the frame.
                      FullScreenLikeCase{"SecondScreenWithoutPanels", false, QRectF(1920, 0, 1280, 720),
                                         false}),
    [](const auto& param) { return std::string(param.param.label); });

// A desktop whose first F is answered only after a while, to see two toggles queue.
class SlowPlayerDesktop final : public FullScreenDesktop
{
public:
    QStringList log;
    // running counts switches in progress, and maxRunning keeps the highest count seen.
    int running = 0;
    int maxRunning = 0;

    std::optional<FrontmostApp> frontmostApplication() override { return appOf("mpv", "mpv"); }
    bool focusedElementIsTextInput(const FrontmostApp&) override { return false; }
    std::optional<QRectF> focusedWindowFrame(const FrontmostApp&) override { return kWindow; }
    bool focusedWindowIsFullScreen(const FrontmostApp&) override { return false; }
    QList<ScreenArea> screens() override { return {}; }
    bool sendBareF(const FrontmostApp&) override { return true; }
    const char* sendFullScreenShortcut(const std::optional<FrontmostApp>&) override { return nullptr; }
    QCoro::Task<std::optional<bool>> togglePlayerFullScreen(const FrontmostApp&) override
    {
        // The switch counts itself before it pauses, so an overlapping second switch would raise
        // maxRunning to 2.
        maxRunning = std::max(maxRunning, ++running);
        log << QStringLiteral("start");
        // A 30 ms sleep keeps the first switch unfinished while the second toggle is requested.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(30));
        co_await pause;
        log << QStringLiteral("end");
        --running;
        co_return true;
    }
};

TEST(FullScreenControl, TogglesRunOneAtATime)
{
    SlowPlayerDesktop desktop;
    FullScreenControl control(desktop);
    // Both toggles are requested before either is awaited, so the second is pending while the
    // first switch sleeps.
    auto both = [&]() -> QCoro::Task<void> {
        auto first = control.toggle();
        auto second = control.toggle();
        co_await first;
        co_await second;
    };
    test::runTask(both());
    // One switch at a time, and the second starts only after the first has ended.
    EXPECT_EQ(desktop.maxRunning, 1);
    EXPECT_EQ(desktop.log, (QStringList{"start", "end", "start", "end"}));
}

} // namespace
} // namespace couchwave
