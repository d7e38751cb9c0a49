#include "core/owned_sleep.h"

#include "core/one_shot.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace couchwave {

QCoro::Task<bool> sleepFor(QObject& owner, std::chrono::milliseconds delay)
{
    const QPointer<QObject> alive(&owner);
    OneShot<bool> woken;
    auto* timer = new QTimer(&owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [woken, timer]() mutable {
        woken.set(true);
        timer->deleteLater();
    });
    // With its owner, or after it fired: a wait still open then ends without the time.
    QObject::connect(timer, &QObject::destroyed, [woken]() mutable { woken.close(); });
    timer->start(delay);
    auto waiting = woken.wait();
    const std::optional<bool> elapsed = co_await waiting;
    // The time may have passed just before the owner went, with the wake still on its way.
    co_return elapsed.has_value() && !alive.isNull();
}

} // namespace couchwave
