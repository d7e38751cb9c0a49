/*
 * Implements the desktop side of full-screen control on X11 by reading EWMH and ICCCM properties
 * through one shared X11Connection. It finds the active window on the root, reads its WM_CLASS and
 * PID, its frame and full-screen state, and the RandR monitors clipped to the work area. A
 * full-screen request goes to the window manager as a _NET_WM_STATE toggle, but only after checks
 * for the cases where it would be ignored. The bare F is a key tap, and a player's own switch goes
 * to MPRIS by PID. Each method that sends something flushes the connection so the request leaves
 * at once.
 */
#include "x11_full_screen_desktop.h"

#include <X11/keysym.h>

namespace couchwave {

namespace {

// In an EWMH _NET_WM_STATE message, action 2 toggles the named state instead of adding (1) or
// removing (0) it, and source 1 marks an ordinary application as the sender.
constexpr long kNetWmStateToggle = 2;
constexpr long kSourceApplication = 1;
// WM_NORMAL_HINTS: the flag word, then four obsolete fields, the minimum and the maximum size.
constexpr quint64 kMaxSizeFlag = 1 << 5;
// These index WM_NORMAL_HINTS as 32-bit words: flags at 0, four obsolete words at 1–4, minimum
// width and height at 5–6, so maximum width is 7 and maximum height 8. The list needs at least
// nine words to hold both.
constexpr qsizetype kMaxWidthField = 7;
constexpr qsizetype kMaxHeightField = 8;

} // namespace

X11FullScreenDesktop::X11FullScreenDesktop(X11Connection& x11, MprisFullScreen mpris)
    : m_x11(x11)
    , m_mpris(std::move(mpris))
{
}

std::optional<FrontmostApp> X11FullScreenDesktop::frontmostApplication()
{
    const auto active = m_x11.listProperty(m_x11.root(), "_NET_ACTIVE_WINDOW", "WINDOW");
    // A missing property, an empty list and window 0 (no active window) all mean no frontmost
    // application.
    if (!active || active->isEmpty() || active->first() == 0)
        return std::nullopt;
    FrontmostApp app;
    app.window = active->first();
    // WM_CLASS gives the instance as the name and the class as the app id. Both stay default when
    // the property is missing, and a pid of 0 stands for an unknown _NET_WM_PID.
    if (const auto wmClass = m_x11.wmClass(app.window)) {
        app.name = wmClass->first;
        app.appId = wmClass->second;
    }
    app.pid = m_x11.pid(app.window).value_or(0);
    return app;
}

bool X11FullScreenDesktop::focusedElementIsTextInput(const FrontmostApp&)
{
    // X11 does not tell which widget has the focus inside a window.
    return false;
}

std::optional<QRectF> X11FullScreenDesktop::focusedWindowFrame(const FrontmostApp& app)
{
    // Window 0 means no window was found, so there is nothing to measure.
    if (app.window == 0)
        return std::nullopt;
    const auto frame = m_x11.frameGeometry(app.window);
    if (!frame)
        return std::nullopt;
    return QRectF(*frame);
}

bool X11FullScreenDesktop::focusedWindowIsFullScreen(const FrontmostApp& app)
{
    return app.window != 0 && m_x11.hasNetWmState(app.window, "_NET_WM_STATE_FULLSCREEN");
}

QList<ScreenArea> X11FullScreenDesktop::screens()
{
    const std::optional<QRect> workArea = m_x11.workArea();
    QList<ScreenArea> screens;
    for (const QRect& monitor : m_x11.monitors()) {
        // The work area spans all monitors; each one's usable part is its share of it.
        const QRect visible = workArea ? monitor.intersected(*workArea) : monitor;
        screens << ScreenArea{QRectF(monitor), QRectF(visible.isEmpty() ? monitor : visible)};
    }
    return screens;
}

bool X11FullScreenDesktop::sendBareF(const FrontmostApp& app)
{
    // Without the flush, the key events could sit in Xlib's output buffer until some later
    // request.
    const bool sent = m_x11.tapKey(XK_f, app.window);
    m_x11.flush();
    return sent;
}

bool X11FullScreenDesktop::isHeldSmallerThanItsScreen(XWindowId window) const
{
    const auto hints = m_x11.listProperty(window, "WM_NORMAL_HINTS", "WM_SIZE_HINTS");
    // If the max-size flag is off or the list is too short to reach the height field, the window
    // is not treated as held small.
    if (!hints || hints->size() <= kMaxHeightField || !(hints->at(0) & kMaxSizeFlag))
        return false;
    const auto frame = m_x11.frameGeometry(window);
    // The first monitor holding the frame's centre decides. When the frame cannot be read, the
    // first monitor does.
    for (const QRect& monitor : m_x11.monitors()) {
        if (frame && !monitor.contains(frame->center()))
            continue;
        // Either dimension suffices: a maximum of 800x1200 on a 1920x1080 monitor gives true,
        // because 800 < 1920.
        return qint64(hints->at(kMaxWidthField)) < monitor.width() || qint64(hints->at(kMaxHeightField)) < monitor.height();
    }
    return false;
}

const char* X11FullScreenDesktop::sendFullScreenShortcut(const std::optional<FrontmostApp>& app)
{
    if (!app || app->window == 0)
        return FullScreenControl::kNoWindow;
    if (isHeldSmallerThanItsScreen(app->window))
        return FullScreenControl::kCannotGrow;
    // A window manager that lists what it allows a window and leaves full screen out would
    // ignore the request.
    if (const auto allowed = m_x11.listProperty(app->window, "_NET_WM_ALLOWED_ACTIONS", "ATOM");
        allowed && !allowed->contains(m_x11.atom("_NET_WM_ACTION_FULLSCREEN")))
        return FullScreenControl::kRefused;
    const bool sent = m_x11.sendToWindowManager(
        app->window, "_NET_WM_STATE",
        {kNetWmStateToggle, long(m_x11.atom("_NET_WM_STATE_FULLSCREEN")), 0, kSourceApplication, 0});
    m_x11.flush();
    // nullptr is success, and callers get a reason constant otherwise.
    return sent ? nullptr : FullScreenControl::kRefused;
}

QCoro::Task<std::optional<bool>> X11FullScreenDesktop::togglePlayerFullScreen(const FrontmostApp& app)
{
    // The PID may be 0 when the window has no _NET_WM_PID.
    return m_mpris.toggle(app.pid);
}

} // namespace couchwave
