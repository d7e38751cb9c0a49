/*
 * Checks the fingerprint registry against a fake clock. With nothing expected at a host and port,
 * any certificate is accepted and the last one seen there is recorded. An expectation refuses
 * other fingerprints at that endpoint until 120 000 ms have passed. Expecting again moves that
 * deadline. Fingerprints given in upper case match their lower-case form.
 */
#include "net/fingerprint_registry.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

const QString kHost = QStringLiteral("192.168.1.20");
const QString kF = QStringLiteral("aaaa000000000000000000000000000000000001");
const QString kG = QStringLiteral("bbbb000000000000000000000000000000000002");

TEST(FingerprintRegistry, NothingExpectedAcceptsAnyAndRecordsWhatWasSeen)
{
    test::FakeClock clock;
    FingerprintRegistry registry(clock);
    registry.observe(kF.toUpper(), kHost, 41286);
    EXPECT_TRUE(registry.accepts(kF, kHost, 41286));
    EXPECT_EQ(registry.observed(kHost, 41286), kF);
    EXPECT_EQ(endpointKey(QStringLiteral("Box.LOCAL"), 41286), QStringLiteral("box.local:41286"));
}

TEST(FingerprintRegistry, ExpectationRefusesOthersFor120Seconds)
{
    test::FakeClock clock;
    FingerprintRegistry registry(clock);
    registry.expect(kF.toUpper(), kHost, 41286);
    EXPECT_TRUE(registry.accepts(kF, kHost, 41286));
    EXPECT_FALSE(registry.accepts(kG, kHost, 41286));
    EXPECT_TRUE(registry.accepts(kG, kHost, 41287)); // another endpoint
    // At exactly 120 000 ms the expectation still refuses kG; one millisecond later it has lapsed,
    // and expectedFor is empty.
    clock.advance(120'000);
    EXPECT_FALSE(registry.accepts(kG, kHost, 41286));
    clock.advance(1);
    EXPECT_TRUE(registry.accepts(kG, kHost, 41286));
    EXPECT_TRUE(registry.expectedFor(kHost, 41286).isEmpty());
}

TEST(FingerprintRegistry, ExpectingAgainMovesTheExpiryAndSeveralAreAccepted)
{
    test::FakeClock clock;
    FingerprintRegistry registry(clock);
    registry.expect(kF, kHost, 41286);
    clock.advance(100'000);
    // The deadline is now 220 000 ms from the start, so at 200 000 both kF and kG are still
    // expected.
    registry.expect(kF, kHost, 41286);
    registry.expect(kG, kHost, 41286);
    clock.advance(100'000);
    EXPECT_EQ(registry.expectedFor(kHost, 41286), (QSet<QString>{kF, kG}));
}

TEST(FingerprintRegistry, ObservedStartsOverPastItsLimit)
{
    test::FakeClock clock;
    FingerprintRegistry registry(clock);
    for (int i = 0; i < 256; ++i)
        registry.observe(kF, kHost, 1000 + i);
    EXPECT_EQ(registry.observedCount(), 256);
    // Port 1000 is already known, yet with 256 entries held the table is emptied. Only kG at port
    // 1000 remains.
    registry.observe(kG, kHost, 1000);
    EXPECT_EQ(registry.observedCount(), 1);
    EXPECT_EQ(registry.observed(kHost, 1000), kG);
}

} // namespace
} // namespace couchwave
