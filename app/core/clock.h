#pragma once

#include "core/state_container.h"

#include <QDateTime>

#include <memory>

namespace couchwave {

// The time source of every time rule (intervals, expiries, buckets), so tests can move
// time instead of waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;
    // Wall-clock time, for timestamps that are shown or stored.
    virtual QDateTime now() const = 0;
};

// The real clock: QElapsedTimer's monotonic source and the system time.
class SystemClock final : public Clock
{
public:
    qint64 monotonicMs() const override;
    QDateTime now() const override;
};

// The clock of every time rule: start-up lends the host's; without that, a system clock.
std::unique_ptr<Clock> createClock(StateContainer& container);
inline constexpr Provider<Clock> clockProvider{"clockProvider", &createClock};

} // namespace couchwave
