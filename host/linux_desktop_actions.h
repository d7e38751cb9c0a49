#pragma once

#include "autostart_entry.h"
#include "core/desktop_opener.h"
#include "desktop_actions.h"
#include "full_screen_control.h"
#include "mpris_full_screen.h"
#include "x11_connection.h"
#include "x11_full_screen_desktop.h"

#include <memory>

class QWindow;

namespace couchwave {

// The desktop actions on Linux: full screen and the window-on-top test through EWMH on
// X11 (false on Wayland, where no client may read or change other windows), files through
// the desktop's default application (the portal or xdg-open), launch at login as an XDG autostart entry.
class LinuxDesktopActions final : public DesktopActions
{
public:
    // X11 when Qt itself runs on X11 (xcb); the session bus for players' own switches.
    LinuxDesktopActions();
    LinuxDesktopActions(std::unique_ptr<X11Connection> x11, MprisFullScreen mpris,
                        AutostartEntry autostart, DesktopOpener opener = DesktopOpener());
    ~LinuxDesktopActions() override;

    QCoro::Task<void> toggleFullScreen() override;
    QCoro::Task<bool> isAppWindowOnTop() override;
    QCoro::Task<bool> openFile(QString path) override;
    QCoro::Task<bool> launchAtLoginIsEnabled() override;
    // Throws AutostartError when the entry cannot be written or removed.
    QCoro::Task<void> launchAtLoginEnable(bool enable) override;

    // The application's main window: a visible top-level window that is no one's dialog.
    static QWindow* mainWindow();

private:
    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<X11FullScreenDesktop> m_desktop;
    std::unique_ptr<FullScreenControl> m_fullScreen;
    AutostartEntry m_autostart;
    DesktopOpener m_opener;
};

} // namespace couchwave
