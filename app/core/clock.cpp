/*
 * Implements the system clock over a process-wide monotonic timer and the local wall time, and
 * supplies the provider's default factory for it.
 */
#include "core/clock.h"

#include <QElapsedTimer>

namespace couchwave {

qint64 SystemClock::monotonicMs() const
{
    // The timer starts on the first call in the process, so readings begin near zero, and every
    // SystemClock shares it.
    static const QElapsedTimer kStarted = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return kStarted.elapsed();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

// The container is not used.
std::unique_ptr<Clock> createClock(StateContainer&)
{
    return std::make_unique<SystemClock>();
}

} // namespace couchwave
