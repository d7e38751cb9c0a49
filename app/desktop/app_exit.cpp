#include "desktop/app_exit.h"

#include "desktop/shell_window.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcTrayHelper, "TrayHelper")

namespace couchwave {

namespace {

// The exit an end of the process under the loop runs; an atexit handler takes no argument.
AppExit* g_watchedExit = nullptr;

void onProcessEnd()
{
    if (g_watchedExit)
        g_watchedExit->exitWithoutLoop();
}

} // namespace

AppExit::AppExit(TimerSource& timers, std::function<void()> end)
    : m_timers(timers)
    , m_end(end ? std::move(end) : std::function<void()>([] { QCoreApplication::quit(); }))
{
}

AppExit::~AppExit()
{
    if (g_watchedExit == this)
        g_watchedExit = nullptr;
}

void AppExit::watchProcessEnd()
{
    static const bool registered = std::atexit(onProcessEnd) == 0 && std::at_quick_exit(onProcessEnd) == 0;
    if (registered)
        g_watchedExit = this;
}

void AppExit::exitWithoutLoop()
{
    if (m_exiting.exchange(true))
        return;
    qCWarning(lcTrayHelper) << "The application ends without its loop; telling nearby devices first";
    if (m_lastWord)
        m_lastWord();
    // The icon lives on the loop's thread; off it, the tray host drops it with the bus connection.
    const QCoreApplication* application = QCoreApplication::instance();
    if (m_removeTray && application && QThread::currentThread() == application->thread())
        m_removeTray();
}

std::unique_ptr<AppExit> createAppExit(StateContainer& container)
{
    auto exit = std::make_unique<AppExit>(container.read(timerSourceProvider));
    exit->watchProcessEnd();
    return exit;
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
