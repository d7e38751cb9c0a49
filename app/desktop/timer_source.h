#pragma once

#include "core/state_container.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace couchwave {

// The shell's timers (the geometry save's delay, the limits of the close and the exit),
// behind one small interface so that tests move time instead of waiting.
class TimerSource
{
public:
    // A started timer; dropping it cancels it.
    class Timer
    {
    public:
        virtual ~Timer() = default;
    };

    virtual ~TimerSource() = default;
    // Calls `fire` once, `delay` from now, on the event loop, unless the timer is dropped first.
    virtual std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// QTimer's.
std::unique_ptr<TimerSource> makeQtTimerSource();

// The shell's timers: QTimer's.
std::unique_ptr<TimerSource> createTimerSource(StateContainer& container);
inline constexpr Provider<TimerSource> timerSourceProvider{"timerSourceProvider", &createTimerSource};

using ShellStep = std::function<QCoro::Task<void>()>;

// Runs `step`, waiting at most `limit`: an empty text when it finished in time, else what
// went wrong (its failure, or that the time ran out). A step still running goes on unwatched.
QCoro::Task<QString> runWithin(TimerSource& timers, std::chrono::milliseconds limit, ShellStep step);

} // namespace couchwave
