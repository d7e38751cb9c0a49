#include "core/network_log_notifier.h"
#include "core/one_shot.h"
#include "discovery/bounded_task_runner.h"
#include "discovery/nearby_devices_notifier.h"

#include "support/fake_clock.h"
#include "support/fake_prober.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

Device device(int n, const char* alias = nullptr)
{
    Device d;
    d.ip = QStringLiteral("10.0.0.%1").arg(n);
    d.port = 41286;
    d.fingerprint = QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('f'));
    d.alias = alias ? QString::fromLatin1(alias) : QStringLiteral("Device %1").arg(n);
    d.deviceModel = QStringLiteral("Linux");
    d.deviceType = DeviceType::linux;
    return d;
}

QStringList ips(const QList<Device>& devices)
{
    QStringList out;
    for (const Device& d : devices)
        out.append(d.ip);
    return out;
}

class NearbyDevices : public testing::Test
{
protected:
    NearbyDevices()
        : log(clock)
        , registry(prober, log, nullptr, [this] { return serverRuns; }, clock,
              NearbyDevicesNotifier::Options{15s, 100ms, 1ms})
    {
    }

    // Runs one heartbeat pass to its end.
    void heartbeat()
    {
        registry.runHeartbeat();
        for (int i = 0; i < 400 && registry.isHeartbeatRunning(); ++i)
            runTask(QCoro::sleepFor(2ms));
        ASSERT_FALSE(registry.isHeartbeatRunning());
    }

    QStringList logLines() const
    {
        QStringList out;
        for (const LogEntry& e : log.state())
            out.append(e.log);
        return out;
    }

    test::FakeClock clock;
    test::FakeProber prober;
    NetworkLogNotifier log;
    bool serverRuns = true;
    NearbyDevicesNotifier registry;
};

TEST_F(NearbyDevices, KeepsInsertionOrderAndReplacesInPlace)
{
    registry.upsertDevice(device(9));
    registry.upsertDevice(device(3));
    registry.upsertDevice(device(5));
    EXPECT_EQ(ips(registry.orderedDevices()), (QStringList{"10.0.0.9", "10.0.0.3", "10.0.0.5"}));

    // Another fingerprint at a listed address takes the entry's place, without a removal line.
    Device other = device(77);
    other.ip = QStringLiteral("10.0.0.3");
    registry.upsertDevice(other);
    EXPECT_EQ(ips(registry.orderedDevices()), (QStringList{"10.0.0.9", "10.0.0.3", "10.0.0.5"}));
    EXPECT_EQ(registry.orderedDevices()[1].fingerprint, other.fingerprint);
    EXPECT_EQ(logLines().last(), QStringLiteral("[TCP] Discovered Device 77, 10.0.0.3"));
}

TEST_F(NearbyDevices, IdenticalUpsertRenewsHealthButPublishesNothing)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    clock.advance(200'000);
    registry.markSighting(d.fingerprint, PresenceSource::udp);
    heartbeat(); // no answer: a sighted device stays after its first failure
    ASSERT_EQ(registry.health(d.fingerprint)->failures, 1);
    const qsizetype lines = log.state().size();

    QSignalSpy published(&registry, &NotifierBase::stateChanged);
    clock.advance(1'000);
    registry.upsertDevice(d);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(log.state().size(), lines);
    const DeviceHealth h = *registry.health(d.fingerprint);
    EXPECT_EQ(h.failures, 0);
    EXPECT_EQ(h.lastSuccess, clock.monotonicMs());
    EXPECT_EQ(h.lastCheck, clock.monotonicMs());
}

TEST_F(NearbyDevices, DeviceAnsweringFromNewAddressIsMoved)
{
    registry.upsertDevice(device(1));
    registry.upsertDevice(device(2));
    Device moved = device(1);
    moved.ip = QStringLiteral("10.0.0.40");
    registry.upsertDevice(moved);
    EXPECT_EQ(ips(registry.orderedDevices()), (QStringList{"10.0.0.2", "10.0.0.40"}));
    EXPECT_EQ(logLines().last(), QStringLiteral("[TCP] Updated Device 1, 10.0.0.1 => 10.0.0.40"));
}

TEST_F(NearbyDevices, ExitWithMismatchedFingerprintKeepsDevice)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    EXPECT_FALSE(registry.removeDevice(d.ip, QStringLiteral("0123")));
    EXPECT_EQ(logLines().last(), QStringLiteral("[UDP] Ignored exit announcement from 10.0.0.1 with mismatched fingerprint"));
    EXPECT_TRUE(registry.removeDevice(d.ip, d.fingerprint.toUpper()));
    EXPECT_TRUE(registry.orderedDevices().isEmpty());
}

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
    EXPECT_TRUE(runTask(registry.onExitAnnounce(d.ip, d.fingerprint.toUpper())));
    EXPECT_TRUE(registry.orderedDevices().isEmpty());
    EXPECT_FALSE(runTask(registry.onExitAnnounce(d.ip, d.fingerprint)));
    EXPECT_EQ(prober.infoCalls.size(), 2);
}

TEST_F(NearbyDevices, OneExitCheckPerAddressAtATime)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    prober.gateShut = true;
    auto first = registry.onExitAnnounce(d.ip, d.fingerprint);
    auto second = registry.onExitAnnounce(d.ip, d.fingerprint);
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
    EXPECT_EQ(prober.helloCalls.size(), NearbyDevicesNotifier::kAnnouncerHellosPerAddress);
    clock.advance(RateLimiter::kWindowMs);
    runTask(registry.connectAnnouncer(QStringLiteral("10.0.0.1"), 11, fp));
    EXPECT_EQ(prober.helloCalls.size(), NearbyDevicesNotifier::kAnnouncerHellosPerAddress + 1);

    // Many addresses share one budget.
    clock.advance(RateLimiter::kWindowMs);
    prober.helloCalls.clear();
    for (int n = 1; n <= 100; ++n)
        runTask(registry.connectAnnouncer(QStringLiteral("10.0.1.%1").arg(n), 41286, fp));
    EXPECT_EQ(prober.helloCalls.size(), NearbyDevicesNotifier::kAnnouncerHellosInAll);
}

TEST_F(NearbyDevices, RepeatedAnnouncementsOfAListedDeviceSpendNoBudget)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(runTask(registry.connectAnnouncer(d.ip, d.port, d.fingerprint)), d);
    EXPECT_EQ(prober.helloCalls.size(), 1);
}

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
        clock.advance(200'000); // due whether sighted or not
        if (GetParam().sighted)
            registry.markSighting(d.fingerprint, PresenceSource::mdns);
        heartbeat();
        EXPECT_EQ(prober.infoCalls.size(), pass);
        const bool listed = !registry.orderedDevices().isEmpty();
        EXPECT_EQ(listed, pass < GetParam().failuresToRemoval) << "after pass " << pass;
    }
    EXPECT_EQ(logLines().last(),
        QStringLiteral("[TCP] Removed Device 1, 10.0.0.1 after %1 failed heartbeat checks").arg(GetParam().failuresToRemoval));
    EXPECT_FALSE(registry.health(d.fingerprint).has_value() && registry.health(d.fingerprint)->failures > 0);
}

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
    EXPECT_EQ(registry.orderedDevices().size(), 1);
}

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

TEST_F(NearbyDevices, PruneDropsLongUnseenDevicesWithoutProbing)
{
    registry.upsertDevice(device(1));
    registry.upsertDevice(device(2));
    clock.advance(300'000);
    registry.upsertDevice(device(2));
    clock.advance(300'001); // device 1: 600.001 s without success or sighting
    registry.prune();
    EXPECT_EQ(ips(registry.orderedDevices()), QStringList{"10.0.0.2"});
    EXPECT_FALSE(registry.health(device(1).fingerprint).has_value());
    EXPECT_TRUE(prober.infoCalls.isEmpty());
}

TEST_F(NearbyDevices, HealthOfUnlistedDevicesIsPrunedFromSightings)
{
    const QString stranger = device(50).fingerprint;
    registry.markSighting(stranger, PresenceSource::udp);
    clock.advance(301'000);
    registry.markSighting(device(51).fingerprint, PresenceSource::udp);
    EXPECT_FALSE(registry.health(stranger).has_value());
    EXPECT_TRUE(registry.health(device(51).fingerprint).has_value());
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
    for (int n = 1; n <= 10; ++n)
        registry.onMdnsLost(device(n).fingerprint, device(n).ip, 41286);
    ASSERT_TRUE(prober.infoCalls.isEmpty());

    // The urgent timer runs the passes: eight urgent ones, then two urgent ones and the due one.
    serverRuns = true;
    for (int i = 0; i < 200 && prober.infoCalls.size() < 8; ++i)
        runTask(QCoro::sleepFor(5ms));
    runTask(QCoro::sleepFor(30ms));
    ASSERT_EQ(prober.infoCalls.size(), NearbyDevicesNotifier::kHeartbeatCap);
    for (const QString& ip : prober.infoCalls)
        EXPECT_TRUE(urgentIps.contains(ip)) << ip.toStdString();
    EXPECT_TRUE(registry.isUrgentTimerArmed());

    for (int i = 0; i < 200 && prober.infoCalls.size() < 11; ++i)
        runTask(QCoro::sleepFor(5ms));
    for (int i = 0; i < 200 && registry.isHeartbeatRunning(); ++i)
        runTask(QCoro::sleepFor(5ms));
    EXPECT_EQ(prober.infoCalls.mid(8), (QStringList{"10.0.0.9", "10.0.0.10", "10.0.0.11"}));
    for (int n = 1; n <= 10; ++n)
        EXPECT_FALSE(registry.isUrgent(device(n).fingerprint));
}

TEST_F(NearbyDevices, FailedProbeRemovesOnlyTheProbedEntry)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    clock.advance(31'000);
    prober.gateShut = true;
    registry.runHeartbeat();
    runTask(QCoro::sleepFor(10ms));
    ASSERT_EQ(prober.infoCalls.size(), 1);

    // While the probe waits, another device answers a hello from that address.
    Device newcomer = device(2);
    newcomer.ip = d.ip;
    registry.upsertDevice(newcomer);
    prober.gateShut = false;
    heartbeat();
    ASSERT_EQ(registry.orderedDevices().size(), 1);
    EXPECT_EQ(registry.orderedDevices()[0].fingerprint, newcomer.fingerprint);
}

TEST_F(NearbyDevices, OneHelloPerEndpointAndReuseWithinFiveSeconds)
{
    const Device d = device(1);
    prober.answering.insert(d.ip, d);
    auto first = registry.connectEndpoint(d.ip, d.port);
    auto second = registry.connectEndpoint(d.ip, d.port, d.fingerprint.toUpper());
    EXPECT_EQ(runTask(std::move(first)), d);
    EXPECT_EQ(runTask(std::move(second)), d);
    EXPECT_EQ(prober.helloCalls.size(), 1);

    clock.advance(4'000);
    EXPECT_EQ(runTask(registry.connectEndpoint(d.ip, d.port)), d);
    EXPECT_EQ(prober.helloCalls.size(), 1);
    // A cached device with another fingerprint than expected is not believed.
    EXPECT_FALSE(runTask(registry.connectEndpoint(d.ip, d.port, device(2).fingerprint)).has_value());
    EXPECT_EQ(runTask(registry.connectEndpoint(d.ip, d.port, std::nullopt, true)), d);
    EXPECT_EQ(prober.helloCalls.size(), 2);
}

TEST_F(NearbyDevices, HelloReuseTableIsPruned)
{
    for (int n = 1; n <= 20; ++n)
        runTask(registry.connectEndpoint(device(n).ip, 41286));
    EXPECT_EQ(registry.helloReuseEntries(), 20);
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

TEST_F(NearbyDevices, HeartbeatTimerRunsEveryFifteenSeconds)
{
    EXPECT_EQ(registry.heartbeatIntervalMs(), 15'000);
}

TEST(BoundedTaskRunner, BoundsConcurrencyAndReportsInCompletionOrder)
{
    // Each task ends when its gate opens; the listener opens the next gate of the script,
    // so the order of completion is the script's, whatever the machine's load.
    const std::vector<int> script{1, 2, 3, 0, 4};
    std::vector<OneShot<bool>> gates(script.size());
    int active = 0;
    int peak = 0;
    std::vector<BoundedTaskRunner<int>::Factory> tasks;
    for (int i = 0; i < int(script.size()); ++i) {
        tasks.push_back([&active, &peak, &gates, i]() -> QCoro::Task<int> {
            peak = std::max(peak, ++active);
            auto opened = gates[i].wait();
            co_await opened;
            --active;
            co_return i;
        });
    }
    BoundedTaskRunner<int> runner(2, std::move(tasks));
    std::vector<int> results;
    BoundedTaskRunner<int>::Listener listener = [&](int r) {
        results.push_back(r);
        if (results.size() < script.size())
            gates[script[results.size()]].set(true);
    };
    gates[script.front()].set(true);
    runTask(runner.run(std::move(listener)));
    EXPECT_EQ(peak, 2);
    EXPECT_EQ(results, script);
}

} // namespace
} // namespace couchwave
