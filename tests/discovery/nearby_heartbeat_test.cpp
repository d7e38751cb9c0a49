/*
 * Tests NearbyDevicesNotifier's heartbeat passes. The cases cover when a listed device is due, how
 * many failed probes remove it, how urgent devices from mDNS losses are served within the per-pass
 * cap, how due devices take turns, and how a failed probe treats an address that changed hands.
 * The fixture's heartbeat() runs one pass to its end. FakeProber records each probed address in
 * infoCalls and answers only those in answering.
 */
#include "nearby_devices_fixture.h"

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::device;
using test::NearbyDevices;
using test::runTask;

// failuresToRemoval is the pass on which the device is expected to leave the list.
struct FailureCase
{
    const char* name;
    bool sighted;
    int failuresToRemoval;
};

class HeartbeatFailures : public NearbyDevices, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(HeartbeatFailures, RemovesAfterThreshold)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    if (GetParam().sighted)
        registry.markSighting(d.fingerprint, PresenceSource::mdns);
    for (int pass = 1; pass <= GetParam().failuresToRemoval; ++pass) {
        // 200 000 ms makes the device due whether it is sighted or not.
        clock.advance(200'000); // due whether sighted or not
        // Sighting the device again before each pass keeps it counted as sighted.
        if (GetParam().sighted)
            registry.markSighting(d.fingerprint, PresenceSource::mdns);
        heartbeat();
        EXPECT_EQ(prober.infoCalls.size(), pass);
        const bool listed = !registry.orderedDevices().isEmpty();
        // The device stays listed on every pass before the last one.
        EXPECT_EQ(listed, pass < GetParam().failuresToRemoval) << "after pass " << pass;
    }
    EXPECT_EQ(logLines().last(),
        QStringLiteral("[TCP] Removed Device 1, 10.0.0.1 after %1 failed heartbeat checks").arg(GetParam().failuresToRemoval));
    // After removal, any health left over must show no failures.
    EXPECT_FALSE(registry.health(d.fingerprint).has_value() && registry.health(d.fingerprint)->failures > 0);
}

// A sighted device survives its first failure and leaves on the second. An unsighted device leaves
// on the first.
INSTANTIATE_TEST_SUITE_P(Registry, HeartbeatFailures,
    testing::Values(FailureCase{"SightedStaysAfterOneFailure", true, 2}, FailureCase{"UnsightedGoesAtFirst", false, 1}),
    [](const auto& c) { return std::string(c.param.name); });

struct DueCase
{
    const char* name;
    bool sighted;
    qint64 afterMs;
    bool probed;
};

class HeartbeatDue : public NearbyDevices, public testing::WithParamInterface<DueCase>
{
};

TEST_P(HeartbeatDue, ProbesOnlyDueDevices)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    registry.upsertDevice(d); // a success sets lastCheck
    clock.advance(GetParam().afterMs);
    if (GetParam().sighted)
        registry.markSighting(d.fingerprint, PresenceSource::udp);
    heartbeat();
    EXPECT_EQ(prober.infoCalls.size(), GetParam().probed ? 1 : 0);
    // The device answers when probed, so it stays listed either way.
    EXPECT_EQ(registry.orderedDevices().size(), 1);
}

// The boundaries are inclusive. An unsighted device becomes due exactly 30 000 ms after its last
// check. A sighted one becomes due only at 180 000 ms.
INSTANTIATE_TEST_SUITE_P(Registry, HeartbeatDue,
    testing::Values(DueCase{"UnsightedBefore30s", false, 29'000, false},
        DueCase{"UnsightedAt30s", false, 30'000, true},
        DueCase{"SightedAt30s", true, 30'000, false},
        DueCase{"SightedBefore180s", true, 179'000, false},
        DueCase{"SightedAt180s", true, 180'000, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(NearbyDevices, NoPassWhileScanningOrServerStopped)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    clock.advance(60'000);
    // A scan in progress and a stopped server each prevent a pass, so no probe is made until both
    // are cleared.
    registry.setScanning(true);
    heartbeat();
    registry.setScanning(false);
    serverRuns = false;
    heartbeat();
    EXPECT_TRUE(prober.infoCalls.isEmpty());
    serverRuns = true;
    heartbeat();
    EXPECT_EQ(prober.infoCalls.size(), 1);
}

TEST_F(NearbyDevices, UrgentDevicesFirstUpToTheCapThenAgainAfterDelay)
{
    QStringList urgentIps;
    serverRuns = false; // marking urgent starts a pass; hold it until all are marked
    for (int n = 1; n <= 10; ++n) {
        const Device d = device(n);
        registry.upsertDevice(d);
        prober.answering.insert(d.ip, d);
        urgentIps.append(d.ip);
    }
    const Device due = device(11);
    registry.upsertDevice(due);
    prober.answering.insert(due.ip, due);
    clock.advance(31'000);
    // Losing the mDNS record marks each of the ten devices urgent.
    for (int n = 1; n <= 10; ++n)
        registry.onMdnsLost(device(n).fingerprint, device(n).ip, 41286);
    ASSERT_TRUE(prober.infoCalls.isEmpty());

    // The urgent timer runs the passes: eight urgent ones, then two urgent ones and the due one.
    serverRuns = true;
    for (int i = 0; i < 200 && prober.infoCalls.size() < 8; ++i)
        runTask(QCoro::sleepFor(5ms));
    // The extra 30 ms confirms that no ninth probe follows at once, so the first pass stopped at
    // kCap.
    runTask(QCoro::sleepFor(30ms));
    ASSERT_EQ(prober.infoCalls.size(), NearbyHeartbeat::kCap);
    // Device 11 is also due, but urgent devices take the first pass.
    for (const QString& ip : prober.infoCalls)
        EXPECT_TRUE(urgentIps.contains(ip)) << ip.toStdString();
    EXPECT_TRUE(registry.isUrgentTimerArmed());

    for (int i = 0; i < 200 && prober.infoCalls.size() < 11; ++i)
        runTask(QCoro::sleepFor(5ms));
    for (int i = 0; i < 200 && registry.isHeartbeatRunning(); ++i)
        runTask(QCoro::sleepFor(5ms));
    // The second pass takes the two remaining urgent devices, then the due one.
    EXPECT_EQ(prober.infoCalls.mid(8), (QStringList{"10.0.0.9", "10.0.0.10", "10.0.0.11"}));
    for (int n = 1; n <= 10; ++n)
        EXPECT_FALSE(registry.isUrgent(device(n).fingerprint));
}

TEST_F(NearbyDevices, EveryDueDeviceIsCheckedInTurnWhenMoreAreDueThanAPassTakes)
{
    // Three passes' worth of devices found without a sighting, so each is due every 30 s.
    constexpr int kDevices = 3 * NearbyHeartbeat::kCap;
    for (int n = 1; n <= kDevices; ++n) {
        const Device d = device(n);
        prober.answering.insert(d.ip, d);
        registry.upsertDevice(d);
    }
    // Eight passes 15 s apart span 120 s, so each device is due about four times. Each reaching at
    // least two probes shows that the passes do not keep choosing the same first kCap devices.
    for (int pass = 1; pass <= 8; ++pass) {
        clock.advance(15'000);
        heartbeat();
    }
    for (int n = 1; n <= kDevices; ++n)
        EXPECT_GE(prober.infoCalls.count(device(n).ip), 2) << device(n).ip.toStdString();
}

TEST_F(NearbyDevices, FailedProbeRemovesOnlyTheProbedEntry)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    clock.advance(31'000);
    // With the gate shut, the probe stays pending until the gate opens.
    prober.gateShut = true;
    registry.runHeartbeat();
    runTask(QCoro::sleepFor(10ms));
    ASSERT_EQ(prober.infoCalls.size(), 1);

    // While the probe waits, another device answers a hello from that address.
    Device newcomer = device(2);
    // The newcomer replaces the entry at that address while the old probe waits. The old device
    // has no answer, so the probe fails, and it must not remove the newcomer.
    newcomer.ip = d.ip;
    registry.upsertDevice(newcomer);
    prober.gateShut = false;
    heartbeat();
    ASSERT_EQ(registry.orderedDevices().size(), 1);
    EXPECT_EQ(registry.orderedDevices()[0].fingerprint, newcomer.fingerprint);
}

TEST_F(NearbyDevices, HeartbeatTimerRunsEveryFifteenSeconds)
{
    // This matches the 15-second interval given in the fixture's options.
    EXPECT_EQ(registry.heartbeatIntervalMs(), 15'000);
}

} // namespace
} // namespace couchwave
