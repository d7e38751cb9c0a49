/*
 * Decides per address whether one more request may pass, drawing from a bucket that starts full
 * and refills in proportion to elapsed monotonic time.
 */
#include "net/rate_limiter.h"

#include <algorithm>

namespace couchwave {

RateLimiter::RateLimiter(qint64 capacity, const Clock& clock)
    : m_capacity(capacity)
    , m_clock(clock)
{
}

bool RateLimiter::tryAcquire(const QString& address)
{
    const qint64 now = m_clock.monotonicMs();
    m_buckets.removeIf([now](const auto& entry) { return now - entry.value().lastRefillMs > kIdleDropMs; });

    auto it = m_buckets.find(address);
    if (it == m_buckets.end()) {
        it = m_buckets.insert(address, Bucket{m_capacity, now});
    } else {
        // E.g. capacity 60 after 30000 ms: 60*30000/60000 = 30 tokens, clamped to the capacity.
        const qint64 add = m_capacity * (now - it->lastRefillMs) / kWindowMs;
        if (add >= 1) {
            it->tokens = std::clamp<qint64>(it->tokens + add, 0, m_capacity);
            it->lastRefillMs = now;
        }
    }
    if (it->tokens < 1)
        return false;
    it->tokens -= 1;
    return true;
}

} // namespace couchwave
