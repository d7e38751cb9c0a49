#pragma once

#include "desktop/timer_source.h"

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>

namespace couchwave {

class ShellWindow;

// The orderly exit of the application, run at most once per process: hide the window,
// remove the tray icon and send the exit announcement to nearby devices, waiting at most
// 400 ms for them, then end the event loop.
class AppExit
{
public:
    using Cleanup = ShellStep;
    static constexpr std::chrono::milliseconds kCleanupLimit{400};

    // `end` ends the application (QCoreApplication::quit when none is given).
    explicit AppExit(TimerSource& timers, std::function<void()> end = {});
    ~AppExit();
    AppExit(const AppExit&) = delete;
    AppExit& operator=(const AppExit&) = delete;

    // The exit announcement; none sends nothing.
    void setCleanup(Cleanup cleanup) { m_cleanup = std::move(cleanup); }
    void setRemoveTray(std::function<void()> removeTray) { m_removeTray = std::move(removeTray); }
    void setWindow(ShellWindow* window) { m_window = window; }

    // A second call, while an exit runs or after it, returns at once.
    QCoro::Task<void> exitApp(bool alreadyHidden = false);

    // The exit announcement for a process that ends under the loop: callable from any
    // thread, with no loop and with Qt's objects going.
    void setLastWord(std::function<void()> lastWord) { m_lastWord = std::move(lastWord); }
    // From now on, a process that ends under the loop (Qt calls exit(1) when the X server
    // goes away, and host code ends it with quick_exit from another thread) still sends the
    // exit announcement, and on the loop's thread removes the tray icon, on its way out;
    // one AppExit at a time is watched.
    void watchProcessEnd();
    // What that end runs, unless an exit ran already.
    void exitWithoutLoop();

private:
    // Removes the tray icon and sends the announcement, waiting for it at most 400 ms.
    QCoro::Task<void> runCleanup();

    TimerSource& m_timers;
    std::function<void()> m_end;
    Cleanup m_cleanup;
    std::function<void()> m_removeTray;
    ShellWindow* m_window = nullptr;
    std::function<void()> m_lastWord;
    // Set by the orderly exit on the loop's thread, or by an end of the process on any thread.
    std::atomic<bool> m_exiting = false;
};

// The application's own exit, over the shell's timers.
std::unique_ptr<AppExit> createAppExit(StateContainer& container);
inline constexpr Provider<AppExit> appExitProvider{"appExitProvider", &createAppExit};

} // namespace couchwave
