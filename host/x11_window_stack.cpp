/*
 * Decides whether our window is frontmost by walking _NET_CLIENT_LIST_STACKING from its top end.
 * Windows that are unmapped, not of the normal or dialog type, hidden, kept above or below, or on
 * another desktop are skipped. The first window left is compared with ours by id or by PID. Only
 * when the root has no stacking list does _NET_ACTIVE_WINDOW decide.
 */
#include "x11_window_stack.h"

namespace couchwave {

namespace {

// _NET_WM_DESKTOP holds this value for a window shown on every desktop.
constexpr quint64 kAllDesktops = 0xFFFFFFFF;

bool isOurs(const X11Connection& x11, XWindowId window, XWindowId ours, qint64 ourPid)
{
    // The PID comparison runs only for a known PID of ours. A window without _NET_WM_PID yields
    // none, which never equals a number.
    return window == ours || (ourPid > 0 && x11.pid(window) == ourPid);
}

// A window of the ordinary layer, as a person would call it "in front".
bool isNormalOnScreen(const X11Connection& x11, XWindowId window, std::optional<quint64> desktop)
{
    if (!x11.isViewable(window))
        return false;
    // A window with no _NET_WM_WINDOW_TYPE counts as normal.
    if (const auto types = x11.listProperty(window, "_NET_WM_WINDOW_TYPE", "ATOM");
        types && !types->isEmpty()) {
        const quint64 type = types->first();
        if (type != x11.atom("_NET_WM_WINDOW_TYPE_NORMAL")
            && type != x11.atom("_NET_WM_WINDOW_TYPE_DIALOG"))
            return false;
    }
    const QList<QString> state = x11.netWmState(window);
    if (state.contains(QStringLiteral("_NET_WM_STATE_HIDDEN"))
        || state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))
        || state.contains(QStringLiteral("_NET_WM_STATE_BELOW")))
        return false;
    // When the current desktop is unknown, windows of every desktop qualify.
    if (desktop) {
        const auto onDesktop = x11.listProperty(window, "_NET_WM_DESKTOP", "CARDINAL");
        if (onDesktop && !onDesktop->isEmpty() && onDesktop->first() != kAllDesktops
            && onDesktop->first() != *desktop)
            return false;
    }
    return true;
}

} // namespace

bool isWindowOnTop(const X11Connection& x11, XWindowId ours, qint64 ourPid)
{
    if (ours == 0 || !x11.isViewable(ours) || x11.hasNetWmState(ours, "_NET_WM_STATE_HIDDEN"))
        return false;

    std::optional<quint64> desktop;
    if (const auto current = x11.listProperty(x11.root(), "_NET_CURRENT_DESKTOP", "CARDINAL");
        current && !current->isEmpty())
        desktop = current->first();

    // The stacking list runs from the bottom to the top.
    if (const auto stacking = x11.listProperty(x11.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW");
        stacking && !stacking->isEmpty()) {
        for (auto it = stacking->crbegin(); it != stacking->crend(); ++it) {
            if (isNormalOnScreen(x11, *it, desktop))
                return isOurs(x11, *it, ours, ourPid);
        }
        // A stacking list with no qualifying window answers false, without falling back to the
        // active window.
        return false;
    }

    const auto active = x11.listProperty(x11.root(), "_NET_ACTIVE_WINDOW", "WINDOW");
    return active && !active->isEmpty() && active->first() != 0
        && isOurs(x11, active->first(), ours, ourPid);
}

} // namespace couchwave
