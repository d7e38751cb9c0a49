#pragma once

#include "core/clock.h"

namespace couchwave::test {

// A clock that moves only when the test says so.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7), Qt::UTC))
        : m_start(std::move(start))
    {
    }

    qint64 monotonicMs() const override { return m_elapsedMs; }
    QDateTime now() const override { return m_start.addMSecs(m_elapsedMs); }

    void advance(qint64 ms) { m_elapsedMs += ms; }

private:
    QDateTime m_start;
    qint64 m_elapsedMs = 1'000'000;
};

} // namespace couchwave::test
