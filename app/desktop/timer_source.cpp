/*
 * Provides the QTimer-backed TimerSource and runWithin, which races a step against a timer.
 * runWithin waits on a OneShot that two writers hold copies of: runInto, which writes an empty
 * text or the step's exception message when the step ends, and the timer, which writes a timeout
 * message when the limit passes.
 */
#include "desktop/timer_source.h"

#include "core/detached_task.h"
#include "core/logging.h"
#include "core/one_shot.h"

#include <QTimer>

#include <exception>

namespace couchwave {
namespace {

class QtTimer final : public TimerSource::Timer
{
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        // Single-shot, so `fire` is called at most once per timer.
        m_timer.setSingleShot(true);
        m_timer.callOnTimeout(std::move(fire));
        m_timer.start(delay);
    }

private:
    // Owned by value: destroying the QtTimer destroys the QTimer and stops it, which is what makes
    // dropping a Timer cancel it.
    QTimer m_timer;
};

class QtTimers final : public TimerSource
{
public:
    std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtTimer>(delay, std::move(fire));
    }
};

// Converts the step's outcome into text: empty on success, the exception's what() on failure.
QCoro::Task<void> runInto(ShellStep step, OneShot<QString> done)
{
    try {
        auto running = step();
        co_await running;
        done.set(QString());
    } catch (const std::exception& e) {
        done.set(QString::fromUtf8(e.what()));
    }
}

} // namespace

std::unique_ptr<TimerSource> makeQtTimerSource()
{
    return std::make_unique<QtTimers>();
}

std::unique_ptr<TimerSource> createTimerSource(StateContainer&)
{
    return makeQtTimerSource();
}

QCoro::Task<QString> runWithin(TimerSource& timers, std::chrono::milliseconds limit, ShellStep step)
{
    OneShot<QString> done;
    // The timer handle lives until runWithin returns, so the timeout is cancelled once an outcome
    // arrives; with a limit of 250 the text reads "did not finish within 250 ms".
    const auto timer = timers.start(limit, [done, limit]() mutable {
        done.set(QStringLiteral("did not finish within %1 ms").arg(qint64(limit.count())));
    });
    runDetached(runInto(std::move(step), done), lcInit(), QStringLiteral("A shell step failed:"));
    auto waiting = done.wait();
    const std::optional<QString> outcome = co_await waiting;
    // An empty optional from the wait is returned as an empty text.
    co_return outcome.value_or(QString());
}

} // namespace couchwave
