/*
 * Exercises a per-address token bucket limiter on a fake clock, so time only passes when the test
 * advances it. The tests pin down the capacity, the refill rate, how fractions of a token are
 * kept, and when idle buckets are dropped.
 */
#include "net/rate_limiter.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

TEST(RateLimiter, ElevenRequestsAtCapacityTenGiveTenAndOneRefusal)
{
    test::FakeClock clock;
    RateLimiter limiter(10, clock);
    int granted = 0;
    for (int i = 0; i < 11; ++i) {
        granted += limiter.tryAcquire(QStringLiteral("10.0.0.5")) ? 1 : 0;
        // Eleven calls span only 500 ms. At one token per 6 s that refills far less than one
        // token, so the eleventh call finds the bucket empty.
        clock.advance(50);
    }
    EXPECT_EQ(granted, 10);
    // Another address has its own bucket.
    EXPECT_TRUE(limiter.tryAcquire(QStringLiteral("10.0.0.6")));
}

TEST(RateLimiter, RefillsOneTokenPerSixSecondsAtCapacityTen)
{
    test::FakeClock clock;
    RateLimiter limiter(10, clock);
    const QString address = QStringLiteral("10.0.0.5");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(limiter.tryAcquire(address));
    // Capacity ten refills ten tokens a minute, which is one every 6000 ms, so 5999 ms is a
    // millisecond short.
    clock.advance(5'999);
    EXPECT_FALSE(limiter.tryAcquire(address));
    clock.advance(1);
    EXPECT_TRUE(limiter.tryAcquire(address));
    EXPECT_FALSE(limiter.tryAcquire(address));
}

TEST(RateLimiter, PartialTokensAreNotLostBetweenCalls)
{
    test::FakeClock clock;
    // Capacity sixty refills one token every 1000 ms.
    RateLimiter limiter(60, clock);
    const QString address = QStringLiteral("10.0.0.5");
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(limiter.tryAcquire(address));
    // Three calls 400 ms apart: none adds a whole token, but together they reach one second.
    for (int i = 0; i < 2; ++i) {
        clock.advance(400);
        EXPECT_FALSE(limiter.tryAcquire(address));
    }
    clock.advance(400);
    EXPECT_TRUE(limiter.tryAcquire(address));
}

TEST(RateLimiter, BucketIdleForOverTwoMinutesIsDroppedByAnyCall)
{
    test::FakeClock clock;
    RateLimiter limiter(10, clock);
    for (int i = 0; i < 10; ++i)
        limiter.tryAcquire(QStringLiteral("10.0.0.5"));
    // The first address's bucket has now been idle exactly 120 s. It survives this call and is
    // dropped by the next call, for another address, one millisecond later.
    clock.advance(120'000);
    limiter.tryAcquire(QStringLiteral("10.0.0.9"));
    EXPECT_EQ(limiter.bucketCount(), 2); // exactly 120 s is kept
    clock.advance(1);
    limiter.tryAcquire(QStringLiteral("10.0.0.9"));
    EXPECT_EQ(limiter.bucketCount(), 1);
}

} // namespace
} // namespace couchwave
