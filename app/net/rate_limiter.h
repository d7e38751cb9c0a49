#pragma once

#include "core/clock.h"

#include <QHash>
#include <QString>

namespace couchwave {

// A per-address token bucket refilled over one minute. Time shorter than one token's
// worth is never lost: lastRefill moves only when a whole token is added.
class RateLimiter
{
public:
    static constexpr qint64 kWindowMs = 60'000;
    // A bucket untouched for this long is forgotten; its address starts full again.
    static constexpr qint64 kIdleDropMs = 2 * kWindowMs;

    struct Bucket
    {
        qint64 tokens = 0;
        qint64 lastRefillMs = 0;
    };

    explicit RateLimiter(qint64 capacity, const Clock& clock);

    bool tryAcquire(const QString& address);

    qint64 capacity() const { return m_capacity; }
    int bucketCount() const { return int(m_buckets.size()); }

private:
    qint64 m_capacity;
    const Clock& m_clock;
    QHash<QString, Bucket> m_buckets;
};

} // namespace couchwave
