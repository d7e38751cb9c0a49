#pragma once

#include "desktop/timer_source.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace couchwave::test {

// Timers that fire only when the test moves time on, in the order they fall due.
class FakeTimerSource final : public TimerSource
{
public:
    std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        auto alive = std::make_shared<bool>(true);
        m_pending.push_back({m_nowMs + delay.count(), m_sequence++, std::move(fire), alive});
        return std::make_unique<Handle>(alive);
    }

    // Fires every timer due within `ms`, then lets the event loop run what they resumed.
    void advance(qint64 ms)
    {
        const qint64 target = m_nowMs + ms;
        for (;;) {
            std::erase_if(m_pending, [](const Pending& p) { return !*p.alive; });
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
                return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.sequence < b.sequence;
            });
            if (next == m_pending.end() || next->dueMs > target)
                break;
            m_nowMs = next->dueMs;
            Pending due = std::move(*next);
            m_pending.erase(next);
            *due.alive = false;
            due.fire();
            settle();
        }
        m_nowMs = target;
        settle();
    }

    // Runs what is queued on the event loop (resumed coroutines) without moving time.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    int pendingCount() const
    {
        return int(std::count_if(m_pending.begin(), m_pending.end(), [](const Pending& p) { return *p.alive; }));
    }

private:
    struct Pending
    {
        qint64 dueMs;
        quint64 sequence;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };

    class Handle final : public Timer
    {
    public:
        explicit Handle(std::shared_ptr<bool> alive)
            : m_alive(std::move(alive))
        {
        }
        ~Handle() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    std::vector<Pending> m_pending;
    qint64 m_nowMs = 0;
    quint64 m_sequence = 0;
};

} // namespace couchwave::test
