#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <functional>

namespace couchwave {

// The orderly exit of the application, run at most once per process: hide the window, let
// the clean-up (the exit announcement to nearby devices) run for at most 400 ms, then end
// the event loop.
class AppExit
{
public:
    using Cleanup = std::function<QCoro::Task<void>()>;
    static constexpr std::chrono::milliseconds kCleanupLimit{400};

    static AppExit& shared();

    // What runs before the end; none does nothing.
    void setCleanup(Cleanup cleanup) { m_cleanup = std::move(cleanup); }
    void setWindow(QWindow* window) { m_window = window; }

    // A second call while an exit runs returns at once.
    QCoro::Task<void> exitApp(bool alreadyHidden = false);
    // The clean-up alone, bounded; a system quit runs it before letting the host end.
    QCoro::Task<void> runCleanup();

private:
    Cleanup m_cleanup;
    QPointer<QWindow> m_window;
    bool m_exiting = false;
};

} // namespace couchwave
