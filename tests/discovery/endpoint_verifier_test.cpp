/*
 * Drives the nearby-device registry against a fake prober and a controllable clock to check how it
 * verifies endpoints. runTask runs each coroutine to its end; prober.answering says which device
 * answers at an address, gateShut holds replies back, and infoCalls and helloCalls record every
 * probe. The tests cover exit announcements, at most one exit check per address at a time, the
 * hello budget for announcers, reuse of a recent hello for five seconds and pruning of that reuse
 * table, probing back after an info announcement, and doing nothing while the device is not
 * discoverable.
 */
#include "nearby_devices_fixture.h"

#include "net/rate_limiter.h"

namespace couchwave {
namespace {

using test::device;
using test::NearbyDevices;
using test::runTask;

TEST_F(NearbyDevices, ExitAnnouncementRemovesOnlyADeviceThatNoLongerAnswers)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    prober.answering.insert(d.ip, d);
    // Anyone can send the datagram: while the device answers with its fingerprint, it stays.
    EXPECT_FALSE(runTask(registry.onExitAnnounce(d.ip, d.fingerprint)));
    EXPECT_EQ(prober.infoCalls, QStringList{d.ip});
    EXPECT_EQ(logLines().last(), QStringLiteral("[UDP] Ignored exit announcement from 10.0.0.1: Device 1 still answers"));
    EXPECT_EQ(registry.orderedDevices().size(), 1);

    // Another device answering at the endpoint does not keep it either.
    Device other = device(2);
    other.ip = d.ip;
    prober.answering.insert(d.ip, other);
    // The fingerprint is sent upper-cased, so the comparison ignores case; a different device
    // answering at the address counts as the listed one being gone, and true means it was removed.
    EXPECT_TRUE(runTask(registry.onExitAnnounce(d.ip, d.fingerprint.toUpper())));
    EXPECT_TRUE(registry.orderedDevices().isEmpty());
    // Once the device is no longer listed there is nothing to check, so no third probe is made.
    EXPECT_FALSE(runTask(registry.onExitAnnounce(d.ip, d.fingerprint)));
    EXPECT_EQ(prober.infoCalls.size(), 2);
}

TEST_F(NearbyDevices, OneExitCheckPerAddressAtATime)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    // Holds the prober's reply, so the first check stays in flight while the second is run.
    prober.gateShut = true;
    auto first = registry.onExitAnnounce(d.ip, d.fingerprint);
    auto second = registry.onExitAnnounce(d.ip, d.fingerprint);
    // A second check for an address already being checked returns false at once without probing.
    EXPECT_FALSE(runTask(std::move(second)));
    prober.gateShut = false;
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(prober.infoCalls.size(), 1);
}

TEST_F(NearbyDevices, HellosAnsweringAnnouncementsAreBudgetedPerAddressAndInAll)
{
    const QString fp = device(1).fingerprint;
    // One address announcing ever new ports gets a few hellos a minute.
    for (int port = 1; port <= 10; ++port)
        runTask(registry.connectAnnouncer(QStringLiteral("10.0.0.1"), port, fp));
    EXPECT_EQ(prober.helloCalls.size(), EndpointVerifier::kAnnouncerHellosPerAddress);
    // After one full window the address's budget is refilled, so a single further hello gets
    // through.
    clock.advance(RateLimiter::kWindowMs);
    runTask(registry.connectAnnouncer(QStringLiteral("10.0.0.1"), 11, fp));
    EXPECT_EQ(prober.helloCalls.size(), EndpointVerifier::kAnnouncerHellosPerAddress + 1);

    // Many addresses share one budget.
    clock.advance(RateLimiter::kWindowMs);
    prober.helloCalls.clear();
    // Each of the 100 addresses is within its own budget; only the shared budget limits the total.
    for (int n = 1; n <= 100; ++n)
        runTask(registry.connectAnnouncer(QStringLiteral("10.0.1.%1").arg(n), 41286, fp));
    EXPECT_EQ(prober.helloCalls.size(), EndpointVerifier::kAnnouncerHellosInAll);
}

TEST_F(NearbyDevices, RepeatedAnnouncementsOfAListedDeviceSpendNoBudget)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(runTask(registry.connectAnnouncer(d.ip, d.port, d.fingerprint)), d);
    // The first announcement's hello lists the device; later ones return it from the registry
    // without a hello.
    EXPECT_EQ(prober.helloCalls.size(), 1);
}

TEST_F(NearbyDevices, OneHelloPerEndpointAndReuseWithinFiveSeconds)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    auto first = registry.connectEndpoint(d.ip, d.port);
    // Started before the first runs, so both wait on the same hello; the upper-case fingerprint
    // still matches it.
    auto second = registry.connectEndpoint(d.ip, d.port, d.fingerprint.toUpper());
    EXPECT_EQ(runTask(std::move(first)), d);
    EXPECT_EQ(runTask(std::move(second)), d);
    EXPECT_EQ(prober.helloCalls.size(), 1);

    // 4 s is still inside the five-second reuse period, so no new hello is made.
    clock.advance(4'000);
    EXPECT_EQ(runTask(registry.connectEndpoint(d.ip, d.port)), d);
    EXPECT_EQ(prober.helloCalls.size(), 1);
    // A cached device with another fingerprint than expected is not believed.
    EXPECT_FALSE(runTask(registry.connectEndpoint(d.ip, d.port, device(2).fingerprint)).has_value());
    // The last argument forces a fresh hello despite the cached result.
    EXPECT_EQ(runTask(registry.connectEndpoint(d.ip, d.port, std::nullopt, true)), d);
    EXPECT_EQ(prober.helloCalls.size(), 2);
}

TEST_F(NearbyDevices, HelloReuseTableIsPruned)
{
    for (int n = 1; n <= 20; ++n)
        runTask(registry.connectEndpoint(device(n).ip, 41286));
    EXPECT_EQ(registry.helloReuseEntries(), 20);
    // After 5 s all twenty entries have expired; the next connect prunes them and leaves only its
    // own entry.
    clock.advance(5'000);
    runTask(registry.connectEndpoint(device(99).ip, 41286));
    EXPECT_EQ(registry.helloReuseEntries(), 1);
}

TEST_F(NearbyDevices, InfoAnnounceProbesBackUnlessListedThere)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    runTask(registry.onInfoAnnounce(d.ip, d.port, d.fingerprint));
    EXPECT_EQ(prober.infoCalls.size(), 1);
    EXPECT_EQ(registry.orderedDevices().size(), 1);
    // The device is now listed at this address, so an announcement with the same fingerprint in
    // any case, or with none, is not probed again.
    runTask(registry.onInfoAnnounce(d.ip, d.port, d.fingerprint.toUpper()));
    runTask(registry.onInfoAnnounce(d.ip, d.port, std::nullopt));
    EXPECT_EQ(prober.infoCalls.size(), 1);
}

TEST_F(NearbyDevices, NothingWhileNotDiscoverable)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    registry.setDiscoverable(false);
    EXPECT_FALSE(runTask(registry.connectEndpoint(d.ip, d.port)).has_value());
    EXPECT_FALSE(runTask(registry.probeEndpoint(d.ip, d.port)).has_value());
    EXPECT_TRUE(prober.helloCalls.isEmpty() && prober.infoCalls.isEmpty());
}

} // namespace
} // namespace couchwave
