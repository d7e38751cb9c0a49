#include "desktop/app_exit.h"

#include "core/one_shot.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcTrayHelper, "TrayHelper")

namespace couchwave {
namespace {

QCoro::Task<void> cleanUp(AppExit::Cleanup cleanup, OneShot<bool> done)
{
    try {
        auto running = cleanup();
        co_await running;
        done.set(true);
    } catch (const std::exception& e) {
        qCWarning(lcTrayHelper).noquote() << "Exit cleanup did not complete" << e.what();
        done.set(false);
    }
}

} // namespace

AppExit& AppExit::shared()
{
    static AppExit exit;
    return exit;
}

QCoro::Task<void> AppExit::runCleanup()
{
    if (!m_cleanup)
        co_return;
    OneShot<bool> done;
    cleanUp(m_cleanup, done);
    auto waiting = done.wait(kCleanupLimit);
    const std::optional<bool> finished = co_await waiting;
    if (!finished)
        qCWarning(lcTrayHelper) << "Exit cleanup did not complete";
}

QCoro::Task<void> AppExit::exitApp(bool alreadyHidden)
{
    if (m_exiting)
        co_return;
    m_exiting = true;
    if (!alreadyHidden && m_window)
        m_window->hide();
    auto cleaning = runCleanup();
    co_await cleaning;
    QCoreApplication::quit();
}

} // namespace couchwave
