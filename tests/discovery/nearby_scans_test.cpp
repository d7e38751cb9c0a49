/*
 * Tests NearbyScans against a real NearbyDevicesNotifier and a FakeProber. The cases cover subnet
 * sweeps, range sweeps, probing of paired devices, and rechecks of listed devices. They also check
 * how scans interact with a heartbeat pass and with discoverability. Probed addresses are read
 * from infoCalls, peak concurrency from maxInFlight, and results from the registry's ordered list.
 */
#include "core/network_log_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_scans.h"

#include "support/fake_clock.h"
#include "support/fake_prober.h"
#include "support/run_task.h"



#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// The fingerprint is the number left-padded with 'a' to 40 characters.
Device deviceAt(const QString& ip, int n)
{
    Device d;
    d.ip = ip;
    d.port = 41286;
    d.fingerprint = QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('a'));
    d.alias = QStringLiteral("Device %1").arg(n);
    return d;
}

class Scans : public testing::Test
{
protected:
    Scans()
        : log(clock)
        , registry(prober, log, nullptr, [] { return true; }, clock)
        , scans(registry, clock)
    {
        // Slow enough that the probes of a sweep overlap; the sweeps send no hello.
        prober.delay = std::chrono::milliseconds(2);
        prober.answersHello = false;
    }

    QStringList listed() const
    {
        QStringList out;
        for (const Device& d : registry.orderedDevices())
            out.append(d.ip);
        return out;
    }

    test::FakeClock clock;
    test::FakeProber prober;
    NetworkLogNotifier log;
    NearbyDevicesNotifier registry;
    NearbyScans scans;
};

TEST_F(Scans, SubnetSweepProbesTheRestOfTheSubnetWithinItsConcurrency)
{
    registry.upsertDevice(deviceAt(QStringLiteral("10.0.0.3"), 3));
    prober.answering.insert(QStringLiteral("10.0.0.9"), deviceAt(QStringLiteral("10.0.0.9"), 9));
    prober.answering.insert(QStringLiteral("10.0.0.254"), deviceAt(QStringLiteral("10.0.0.254"), 254));

    // The arguments are the excluded addresses, this device's own address, the port and a
    // concurrency of 64. runningIps holds the own address while the sweep is in flight and is
    // empty again afterwards.
    auto sweep = scans.sweepSubnet({QStringLiteral("10.0.0.2")}, QStringLiteral("10.0.0.5"), 41286, 64);
    EXPECT_EQ(registry.state().runningIps, std::set<QString>{QStringLiteral("10.0.0.5")});
    runTask(std::move(sweep));

    // 256 addresses minus .0, .255, excluded .2, listed .3 and own .5 gives 251.
    EXPECT_EQ(prober.infoCalls.size(), 251);
    for (const char* skipped : {"10.0.0.2", "10.0.0.3", "10.0.0.5", "10.0.0.0", "10.0.0.255"})
        EXPECT_FALSE(prober.infoCalls.contains(QLatin1String(skipped))) << skipped;
    EXPECT_EQ(prober.infoCalls.first(), QStringLiteral("10.0.0.1"));
    // The 2 ms probe delay lets the sweep reach its full concurrency of 64.
    EXPECT_EQ(prober.maxInFlight, 64);
    // Devices already listed stay first. Devices found by the sweep follow in address order.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.9"),
        QStringLiteral("10.0.0.254")}));
    EXPECT_TRUE(registry.state().runningIps.empty());
    EXPECT_FALSE(scans.isSweeping(QStringLiteral("10.0.0.5")));
}

TEST_F(Scans, SubnetWhoseEveryHostIsExcludedProbesOnlyThisDevice)
{
    QStringList excluded;
    for (int last = 1; last <= 254; ++last)
        excluded.append(QStringLiteral("192.168.4.%1").arg(last));
    runTask(scans.sweepSubnet(excluded, QStringLiteral("192.168.4.7"), 41286));
    // With every other host excluded, the sweep probes only the device's own address.
    EXPECT_EQ(prober.infoCalls, QStringList{QStringLiteral("192.168.4.7")});
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(Scans, SecondSweepOfASubnetInFlightDoesNothing)
{
    auto first = scans.sweepSubnet({}, QStringLiteral("10.0.0.5"), 41286);
    runTask(scans.sweepSubnet({}, QStringLiteral("10.0.0.5"), 41286));
    runTask(std::move(first));
    // 256 minus .0, .255 and the own .5 gives 253, all from the first sweep. With no concurrency
    // given, the peak equals kDesktopConcurrency.
    EXPECT_EQ(prober.infoCalls.size(), 253);
    EXPECT_EQ(prober.maxInFlight, NearbyScans::kDesktopConcurrency);
}

TEST_F(Scans, RangeSweepCoversTheRangeWithoutNetworkAndBroadcastAddresses)
{
    // A range ending in 300 and a bare address are both rejected, and nothing is probed.
    EXPECT_FALSE(runTask(scans.sweepRange({}, 41286, QStringLiteral("10.0.0.250-300"))));
    EXPECT_FALSE(runTask(scans.sweepRange({}, 41286, QStringLiteral("10.0.0.5"))));
    EXPECT_TRUE(prober.infoCalls.isEmpty());

    prober.answering.insert(QStringLiteral("10.0.1.1"), deviceAt(QStringLiteral("10.0.1.1"), 1));
    EXPECT_TRUE(runTask(scans.sweepRange({QStringLiteral("10.0.0.7")}, 41286, QStringLiteral("10.0.0.0-10.0.1.255"))));
    EXPECT_EQ(prober.infoCalls.size(), 507);
    EXPECT_FALSE(prober.infoCalls.contains(QStringLiteral("10.0.0.255")));
    EXPECT_FALSE(prober.infoCalls.contains(QStringLiteral("10.0.1.0")));
    EXPECT_FALSE(prober.infoCalls.contains(QStringLiteral("10.0.0.7")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("10.0.1.1")});

    // Every address excluded or listed: not swept, so the caller sweeps the subnets instead.
    prober.infoCalls.clear();
    EXPECT_FALSE(runTask(scans.sweepRange({QStringLiteral("10.0.1.2")}, 41286, QStringLiteral("10.0.1.1-2"))));
    EXPECT_TRUE(prober.infoCalls.isEmpty());
}

TEST_F(Scans, PairedDevicesAreProbedOncePerAddressUnlessListed)
{
    registry.upsertDevice(deviceAt(QStringLiteral("10.0.0.3"), 3));
    const Device peer = deviceAt(QStringLiteral("10.0.0.8"), 8);
    prober.answering.insert(peer.ip, peer);
    auto record = [](const QString& ip, const QString& fingerprint) {
        FavoriteDevice f;
        f.ip = ip;
        f.port = 41286;
        f.fingerprint = fingerprint;
        return f;
    };
    // The listed .3 is skipped. The peer's address is probed once, with the first record's
    // fingerprint as the expectation. The second record at that address is skipped.
    runTask(scans.probePaired({record(QStringLiteral("10.0.0.3"), QStringLiteral("x")),
        record(peer.ip, peer.fingerprint.toUpper()), record(peer.ip, QStringLiteral("other"))}));
    EXPECT_EQ(prober.infoCalls, QStringList{peer.ip});
    EXPECT_EQ(prober.expectations, QStringList{peer.fingerprint.toUpper()});
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("10.0.0.3"), peer.ip}));
}

TEST_F(Scans, RecheckDropsSilentDevicesAndRunsAtMostEveryTwentySeconds)
{
    const Device stays = deviceAt(QStringLiteral("10.0.0.3"), 3);
    registry.upsertDevice(stays);
    registry.upsertDevice(deviceAt(QStringLiteral("10.0.0.4"), 4));
    prober.answering.insert(stays.ip, stays);

    // A second caller joins the recheck in flight instead of probing again.
    auto first = scans.recheckKnown();
    EXPECT_TRUE(scans.isRechecking());
    auto second = scans.recheckKnown(true);
    runTask(std::move(first));
    runTask(std::move(second));
    // The joining caller adds no probes: two listed devices give two probes. The silent .4 is
    // dropped.
    EXPECT_EQ(prober.infoCalls.size(), 2);
    EXPECT_EQ(listed(), QStringList{stays.ip});
    EXPECT_FALSE(scans.isRechecking());

    // 19 000 ms after the recheck, an unforced call does nothing, while a forced one probes the
    // one listed device. 21 000 ms after that, an unforced call runs again.
    clock.advance(19'000);
    runTask(scans.recheckKnown());
    EXPECT_EQ(prober.infoCalls.size(), 2);
    runTask(scans.recheckKnown(true));
    EXPECT_EQ(prober.infoCalls.size(), 3);
    clock.advance(21'000);
    runTask(scans.recheckKnown());
    EXPECT_EQ(prober.infoCalls.size(), 4);
}

TEST_F(Scans, RecheckWaitsForTheHeartbeatPassInFlight)
{
    const Device stays = deviceAt(QStringLiteral("10.0.0.3"), 3);
    registry.upsertDevice(stays);
    prober.answering.insert(stays.ip, stays);
    // Advancing by exactly kDueUnsightedMs makes the device due, so the heartbeat pass has a probe
    // to make.
    clock.advance(NearbyPresence::kDueUnsightedMs);
    registry.runHeartbeat();
    ASSERT_TRUE(registry.isHeartbeatRunning());
    auto recheck = scans.recheckKnown(true);
    // While the heartbeat pass runs, the recheck waits and does not yet count as rechecking.
    EXPECT_FALSE(scans.isRechecking());
    runTask(std::move(recheck));
    EXPECT_FALSE(registry.isHeartbeatRunning());
    // One probe by the heartbeat, then one by the recheck, never both at once.
    EXPECT_EQ(prober.infoCalls, (QStringList{stays.ip, stays.ip}));
    EXPECT_EQ(prober.maxInFlight, 1);
}

TEST_F(Scans, NothingIsProbedWhileNotDiscoverable)
{
    registry.upsertDevice(deviceAt(QStringLiteral("10.0.0.3"), 3));
    // While not discoverable, the recheck, the subnet sweep and the range sweep all probe nothing.
    // The silent listed device is kept, and sweepRange returns false.
    registry.setDiscoverable(false);
    runTask(scans.recheckKnown(true));
    runTask(scans.sweepSubnet({}, QStringLiteral("10.0.0.5"), 41286));
    EXPECT_FALSE(runTask(scans.sweepRange({}, 41286, QStringLiteral("10.0.0.1-9"))));
    EXPECT_TRUE(prober.infoCalls.isEmpty());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("10.0.0.3")});
}

} // namespace
} // namespace couchwave
