/*
 * Decides how to toggle full screen in whatever application is in front, and turns a failure into
 * a reason the user can read. toggle lets one request run at a time using m_busy and the idle
 * signal, then calls dispatch. dispatch chooses the route from what the desktop reports. If no
 * application is known, or a text field has focus, it uses the desktop's own shortcut. For known
 * players it uses the player's own switch, or a bare F. Other applications get the desktop's
 * shortcut, except browsers, which go to toggleBrowser. toggleBrowser sends F, waits, and compares
 * the window before and after to decide whether the shortcut is still needed. Each step reports a
 * reason string, or nullptr on success, and toggle throws the reason as MediaActionError.
 */
#include "full_screen_control.h"

#include "media_action_error.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <cmath>

namespace couchwave {

namespace {

using namespace std::chrono_literals;

// A browser takes a little while to answer F by resizing its window.
constexpr auto kBrowserSettle = 250ms;
// Slack allowed on each edge when comparing a window with a screen or with itself, so a window 2
// units short of an edge still counts as reaching it.
constexpr double kEdgeTolerance = 2.0;

// Application ids are macOS bundle ids and the WM_CLASS classes the same
// applications use on X11; names are displayed names and WM_CLASS instances.
const QSet<QString>& browserIds()
{
    // Built on first use and then shared. Lookups are exact and case-sensitive, which is why both
    // "firefox" and "Firefox" are listed.
    static const QSet<QString> ids{
        QStringLiteral("com.google.Chrome"), QStringLiteral("com.google.Chrome.beta"),
        QStringLiteral("com.google.Chrome.dev"), QStringLiteral("com.google.Chrome.canary"),
        QStringLiteral("com.microsoft.edgemac"), QStringLiteral("com.apple.Safari"),
        QStringLiteral("com.apple.SafariTechnologyPreview"), QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("com.brave.Browser"), QStringLiteral("com.operasoftware.Opera"),
        QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("company.thebrowser.Browser"),
        QStringLiteral("firefox"), QStringLiteral("Firefox"), QStringLiteral("firefox-esr"),
        QStringLiteral("Google-chrome"), QStringLiteral("Google-chrome-beta"),
        QStringLiteral("Google-chrome-unstable"), QStringLiteral("Chromium"),
        QStringLiteral("chromium"), QStringLiteral("Microsoft-edge"),
        QStringLiteral("Brave-browser"), QStringLiteral("Opera"),
        QStringLiteral("Vivaldi-stable"), QStringLiteral("librewolf"),
    };
    return ids;
}

// Players expected to toggle full screen on a bare F, matched by application id. fPlayerNames adds
// a second match by displayed name.
const QSet<QString>& fPlayerIds()
{
    static const QSet<QString> ids{
        QStringLiteral("org.videolan.vlc"), QStringLiteral("com.colliderli.iina"),
        QStringLiteral("io.mpv"), QStringLiteral("vlc"), QStringLiteral("mpv"),
    };
    return ids;
}

const QSet<QString>& fPlayerNames()
{
    static const QSet<QString> names{
        QStringLiteral("Elmedia Player"), QStringLiteral("IINA"), QStringLiteral("Movist"),
        QStringLiteral("Movist Pro"), QStringLiteral("MPlayerX"), QStringLiteral("mpv"),
        QStringLiteral("OmniPlayer"), QStringLiteral("VLC"),
    };
    return names;
}

// True when the window reaches every screen edge within kEdgeTolerance, so a window larger than
// the screen also covers it. Example: on a screen from 0,0 to 1920,1080, a window from 1,1 to
// 1919,1079 covers it, since each edge is within 2.
bool covers(const QRectF& window, const QRectF& screen)
{
    return window.left() <= screen.left() + kEdgeTolerance
        && window.top() <= screen.top() + kEdgeTolerance
        && window.right() >= screen.right() - kEdgeTolerance
        && window.bottom() >= screen.bottom() - kEdgeTolerance;
}

} // namespace

// Each edge is compared on its own. With tolerance 2, rects that differ by 2 on every side match,
// while a difference of 3 on a single side does not.
bool rectsNearlyEqual(const QRectF& a, const QRectF& b, double tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance
        && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// The window manager's flag decides outright. Without it, a missing frame answers false. Otherwise
// some screen must be covered without the window equalling that screen's visible frame. On a
// screen with no panels the visible frame equals the frame, so a window filling it counts as
// maximized, and only the flag can mark it full screen.
bool isFullScreenLike(bool fullScreenState, const std::optional<QRectF>& frame,
                      const QList<ScreenArea>& screens)
{
    if (fullScreenState)
        return true;
    if (!frame)
        return false;
    for (const ScreenArea& screen : screens) {
        if (!covers(*frame, screen.frame))
            continue;
        if (rectsNearlyEqual(*frame, screen.visibleFrame, kEdgeTolerance))
            continue; // it only fills the usable area: maximized, not full screen
        return true;
    }
    return false;
}

// Only the application id is consulted; browser names are not.
bool isBrowserApp(const FrontmostApp& app)
{
    return browserIds().contains(app.appId);
}

bool isFPlayerApp(const FrontmostApp& app)
{
    return fPlayerIds().contains(app.appId) || fPlayerNames().contains(app.name);
}

// The desktop is held by reference and must outlive the control.
FullScreenControl::FullScreenControl(FullScreenDesktop& desktop, QObject* parent)
    : QObject(parent)
    , m_desktop(desktop)
{
}

// A toggle arriving while m_busy is set waits for idle and then tests m_busy again, because
// another waiter may have taken the slot first. If the control is destroyed while a toggle waits,
// that toggle throws kNoWindow. If it is destroyed during dispatch, m_busy is left alone because
// the object is gone.
QCoro::Task<void> FullScreenControl::toggle()
{
    QPointer<FullScreenControl> self = this;
    // A second toggle waits for the first: both read the window as the other left it.
    while (m_busy) {
        co_await qCoro(this, &FullScreenControl::idle);
        if (!self)
            throw MediaActionError(QString::fromLatin1(kNoWindow));
    }
    // Set before the first suspension, so a toggle arriving during dispatch waits for this one.
    m_busy = true;
    auto dispatching = dispatch();
    const char* failure = co_await dispatching;
    // idle is emitted only after m_busy is cleared, so a woken waiter's loop test passes.
    if (self) {
        m_busy = false;
        Q_EMIT idle();
    }
    // The reason is thrown only after the slot is released, so a failed toggle never keeps later
    // toggles waiting.
    if (failure)
        throw MediaActionError(QString::fromLatin1(failure));
}

// Converts the desktop's yes or no into the reason convention: nullptr when sent, kKeyNotSent
// otherwise.
const char* FullScreenControl::sendBareF(const FrontmostApp& app)
{
    return m_desktop.sendBareF(app) ? nullptr : kKeyNotSent;
}

QCoro::Task<const char*> FullScreenControl::dispatch()
{
    // Read once; every later branch works on this snapshot of the application in front.
    const std::optional<FrontmostApp> app = m_desktop.frontmostApplication();
    // The empty optional is passed on, and sendFullScreenShortcut decides the reason.
    if (!app)
        co_return m_desktop.sendFullScreenShortcut(app);

    // A text field takes F as a letter, so it gets the desktop's toggle, even in a player.
    if (m_desktop.focusedElementIsTextInput(*app))
        co_return m_desktop.sendFullScreenShortcut(app);

    if (isFPlayerApp(*app)) {
        QPointer<FullScreenControl> self = this;
        auto asking = m_desktop.togglePlayerFullScreen(*app);
        // The player's own answer decides when it gives one: true means sent, false becomes
        // kPlayerRefused. No answer falls back to F.
        const std::optional<bool> viaPlayer = co_await asking;
        // The control was destroyed during the D-Bus exchange, so nothing more may be read from
        // it.
        if (!self)
            co_return kNoWindow;
        if (viaPlayer)
            co_return *viaPlayer ? nullptr : kPlayerRefused;
        co_return sendBareF(*app);
    }

    // Neither a known player nor a browser, so only the desktop's toggle applies.
    if (!isBrowserApp(*app))
        co_return m_desktop.sendFullScreenShortcut(app);

    auto toggling = toggleBrowser(*app);
    co_return co_await toggling;
}

// Takes the application by value because it is still used after the sleep below.
QCoro::Task<const char*> FullScreenControl::toggleBrowser(FrontmostApp app)
{
    // F toggles full screen on web video; elsewhere it does nothing, which the window shows.
    const std::optional<QRectF> before = m_desktop.focusedWindowFrame(app);
    // Both readings are taken before F is sent, so the comparison after the settle sees only what
    // F changed.
    const bool fullScreenBefore = fullScreenLike(app);

    // When F cannot be sent, its reason is returned without trying the desktop's shortcut.
    if (const char* failure = sendBareF(app))
        co_return failure;

    QPointer<FullScreenControl> self = this;
    auto settling = QCoro::sleepFor(kBrowserSettle);
    co_await settling;
    if (!self)
        co_return kNoWindow;

    // A change in full-screen likeness, in either direction, means the page handled F.
    if (fullScreenLike(app) != fullScreenBefore)
        co_return nullptr;
    // Without a frame on either side there is nothing to compare, so the desktop's toggle is sent
    // instead.
    if (!before)
        co_return m_desktop.sendFullScreenShortcut(app);
    const std::optional<QRectF> after = m_desktop.focusedWindowFrame(app);
    if (!after)
        co_return m_desktop.sendFullScreenShortcut(app);
    // An unchanged frame means F had no visible effect. For example, a frame that moved by 1 on a
    // single edge still counts as unchanged and gets the desktop's toggle.
    if (rectsNearlyEqual(*before, *after, kEdgeTolerance))
        co_return m_desktop.sendFullScreenShortcut(app);
    co_return nullptr; // the window moved or resized: the page took the key
}

// Reads the window manager's flag, the frame and the screens afresh on each call, so the before
// and after readings in toggleBrowser are independent.
bool FullScreenControl::fullScreenLike(const FrontmostApp& app)
{
    return isFullScreenLike(m_desktop.focusedWindowIsFullScreen(app),
                            m_desktop.focusedWindowFrame(app), m_desktop.screens());
}

} // namespace couchwave
