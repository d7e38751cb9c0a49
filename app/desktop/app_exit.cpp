#include "desktop/app_exit.h"

#include "desktop/shell_window.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTrayHelper, "TrayHelper")

namespace couchwave {

AppExit::AppExit(TimerSource& timers, std::function<void()> end)
    : m_timers(timers)
    , m_end(end ? std::move(end) : std::function<void()>([] { QCoreApplication::quit(); }))
{
}

std::unique_ptr<AppExit> createAppExit(StateContainer& container)
{
    return std::make_unique<AppExit>(container.read(timerSourceProvider));
}

QCoro::Task<void> AppExit::runCleanup()
{
    // Removing the icon cannot hang; the announcement is bounded.
    if (m_removeTray)
        m_removeTray();
    if (!m_cleanup)
        co_return;
    auto running = runWithin(m_timers, kCleanupLimit, m_cleanup);
    const QString failure = co_await running;
    if (!failure.isEmpty())
        qCWarning(lcTrayHelper).noquote() << "Exit cleanup did not complete" << failure;
}

QCoro::Task<void> AppExit::exitApp(bool alreadyHidden)
{
    if (m_exiting)
        co_return;
    m_exiting = true;
    if (!alreadyHidden && m_window && !m_window->hide())
        qCWarning(lcTrayHelper) << "Failed to hide window while exiting";
    auto cleaning = runCleanup();
    co_await cleaning;
    m_end();
}

} // namespace couchwave
