#include "x11_full_screen_desktop.h"

#include <X11/keysym.h>

namespace couchwave {

namespace {

constexpr long kNetWmStateToggle = 2;
constexpr long kSourceApplication = 1;

} // namespace

X11FullScreenDesktop::X11FullScreenDesktop(X11Connection& x11, MprisFullScreen mpris)
    : m_x11(x11)
    , m_mpris(std::move(mpris))
{
}

std::optional<FrontmostApp> X11FullScreenDesktop::frontmostApplication()
{
    const auto active = m_x11.listProperty(m_x11.root(), "_NET_ACTIVE_WINDOW", "WINDOW");
    if (!active || active->isEmpty() || active->first() == 0)
        return std::nullopt;
    FrontmostApp app;
    app.window = active->first();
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
    const bool sent = m_x11.tapKey(XK_f, app.window);
    m_x11.flush();
    return sent;
}

bool X11FullScreenDesktop::sendFullScreenShortcut(const std::optional<FrontmostApp>& app)
{
    if (!app || app->window == 0)
        return false; // nothing in front to toggle
    const bool sent = m_x11.sendToWindowManager(
        app->window, "_NET_WM_STATE",
        {kNetWmStateToggle, long(m_x11.atom("_NET_WM_STATE_FULLSCREEN")), 0, kSourceApplication, 0});
    m_x11.flush();
    return sent;
}

QCoro::Task<std::optional<bool>> X11FullScreenDesktop::togglePlayerFullScreen(const FrontmostApp& app)
{
    return m_mpris.toggle(app.pid);
}

} // namespace couchwave
