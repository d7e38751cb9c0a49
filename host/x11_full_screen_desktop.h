#pragma once

#include "full_screen_control.h"
#include "mpris_full_screen.h"
#include "x11_connection.h"

namespace couchwave {

// The frontmost application and its window as EWMH tells them on X11: the active window,
// its WM_CLASS and _NET_WM_PID, its frame against the RandR monitors and the work area.
// The desktop's full-screen toggle is a _NET_WM_STATE request to the window manager;
// the bare F goes through XTest; a player's own switch through MPRIS.
class X11FullScreenDesktop final : public FullScreenDesktop
{
public:
    X11FullScreenDesktop(X11Connection& x11, MprisFullScreen mpris);

    std::optional<FrontmostApp> frontmostApplication() override;
    bool focusedElementIsTextInput(const FrontmostApp& app) override;
    std::optional<QRectF> focusedWindowFrame(const FrontmostApp& app) override;
    bool focusedWindowIsFullScreen(const FrontmostApp& app) override;
    QList<ScreenArea> screens() override;
    bool sendBareF(const FrontmostApp& app) override;
    const char* sendFullScreenShortcut(const std::optional<FrontmostApp>& app) override;
    QCoro::Task<std::optional<bool>> togglePlayerFullScreen(const FrontmostApp& app) override;

private:
    // Whether the window's size hints keep it smaller than the monitor it is on.
    bool isHeldSmallerThanItsScreen(XWindowId window) const;

    X11Connection& m_x11;
    MprisFullScreen m_mpris;
};

} // namespace couchwave
