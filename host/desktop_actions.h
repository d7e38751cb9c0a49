#pragma once

#include "media_action_error.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace couchwave {

// The desktop work behind the channel methods that act on windows, files and the session:
// full screen, the window-on-top test, opening a file and launch at login. The channel
// handler checks the arguments and shapes the answers; an implementation only acts and
// reports. Every operation runs on the event loop and must not block it.
class DesktopActions
{
public:
    virtual ~DesktopActions() = default;

    // Toggles full screen of the frontmost window (or the chosen player's). Throws
    // MediaActionError with the reason when no toggle could be sent.
    virtual QCoro::Task<void> toggleFullScreen() = 0;
    // Whether this application's main window is visible, not minimized and frontmost.
    virtual QCoro::Task<bool> isAppWindowOnTop() = 0;
    // Opens an existing file (path not empty, already checked) in its default application;
    // false when it does not exist or cannot be opened.
    virtual QCoro::Task<bool> openFile(QString path) = 0;
    // Whether the application is registered to start at login.
    virtual QCoro::Task<bool> launchAtLoginIsEnabled() = 0;
    // Registers or unregisters the start at login; failures are not reported.
    virtual QCoro::Task<void> launchAtLoginEnable(bool enable) = 0;
};

// Answers false everywhere and changes nothing: what the host uses while no desktop
// implementation is linked in.
class NullDesktopActions final : public DesktopActions
{
public:
    static constexpr auto kNoDesktop = "No desktop is available to make a window full screen";

    QCoro::Task<void> toggleFullScreen() override
    {
        throw MediaActionError(QString::fromLatin1(kNoDesktop));
        co_return;
    }
    QCoro::Task<bool> isAppWindowOnTop() override { co_return false; }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<bool> launchAtLoginIsEnabled() override { co_return false; }
    QCoro::Task<void> launchAtLoginEnable(bool) override { co_return; }
};

// The desktop actions the host program installs. Defined in desktop_actions.cpp; the
// desktop implementation replaces its body with its own class.
std::unique_ptr<DesktopActions> makeDesktopActions();

} // namespace couchwave
