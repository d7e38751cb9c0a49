/*
 * Implements the desktop actions on Linux. Full screen goes to a FullScreenControl over an X11
 * desktop, the on-top test to the X11 window stack, opening files to openLocalFile, and launch at
 * login to an autostart entry. The X11 objects exist only when Qt runs on xcb. Without them, full
 * screen throws kNoWindow and the on-top test answers false.
 */
#include "linux_desktop_actions.h"

#include "file_opener.h"
#include "media_action_error.h"
#include "x11_window_stack.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace couchwave {

namespace {

// A connection is opened only when Qt itself uses the xcb platform; on any other platform the
// X11-based actions stay off.
std::unique_ptr<X11Connection> openX11ForThisApplication()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return X11Connection::open();
}

} // namespace

LinuxDesktopActions::LinuxDesktopActions()
    : LinuxDesktopActions(openX11ForThisApplication(), MprisFullScreen(),
                          AutostartEntry::forThisApplication())
{
}

LinuxDesktopActions::LinuxDesktopActions(std::unique_ptr<X11Connection> x11, MprisFullScreen mpris,
                                         AutostartEntry autostart, DesktopOpener opener)
    : m_x11(std::move(x11))
    , m_autostart(std::move(autostart))
    , m_opener(std::move(opener))
{
    // The full-screen desktop borrows the connection, and the control borrows the desktop. Their
    // member order destroys the control first, then the desktop, then the connection. Without X11
    // the MPRIS object passed in is dropped unused.
    if (m_x11) {
        m_desktop = std::make_unique<X11FullScreenDesktop>(*m_x11, std::move(mpris));
        m_fullScreen = std::make_unique<FullScreenControl>(*m_desktop);
    }
}

LinuxDesktopActions::~LinuxDesktopActions() = default;

QCoro::Task<void> LinuxDesktopActions::toggleFullScreen()
{
    // Without X11 (Wayland) no client may read or change other windows.
    if (!m_fullScreen)
        throw MediaActionError(QString::fromLatin1(FullScreenControl::kNoWindow));
    auto toggling = m_fullScreen->toggle();
    co_await toggling;
}

// Skips dialogs and windows of other types. It returns the first visible candidate in Qt's
// top-level order, else the first hidden one, else null.
QWindow* LinuxDesktopActions::mainWindow()
{
    QWindow* hiddenMain = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->transientParent() || window->type() != Qt::Window)
            continue;
        if (window->isVisible())
            return window;
        if (!hiddenMain)
            hiddenMain = window;
    }
    return hiddenMain;
}

QCoro::Task<bool> LinuxDesktopActions::isAppWindowOnTop()
{
    QWindow* window = mainWindow();
    // A missing, hidden or minimized window answers false without consulting X11.
    if (!window || !window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
        co_return false;
    if (!m_x11)
        co_return false;
    co_return isWindowOnTop(*m_x11, window->winId(), QCoreApplication::applicationPid());
}

QCoro::Task<bool> LinuxDesktopActions::openFile(QString path)
{
    auto opening = openLocalFile(m_opener, std::move(path));
    co_return co_await opening;
}

QCoro::Task<bool> LinuxDesktopActions::launchAtLoginIsEnabled()
{
    // Asked at start-up: an entry left for a moved executable or under a former name is
    // pointed at this one first, and then counts as the registration it stands for.
    m_autostart.refresh();
    co_return m_autostart.isEnabled();
}

QCoro::Task<void> LinuxDesktopActions::launchAtLoginEnable(bool enable)
{
    // Errors from writing or removing the entry are not caught here and reach the caller.
    m_autostart.setEnabled(enable);
    co_return;
}

} // namespace couchwave
