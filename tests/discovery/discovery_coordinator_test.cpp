/*
 * Tests DiscoveryCoordinator against one FakeControl that stands in for the registry, the running
 * server and the mDNS, multicast and scan services, and appends each call to a list so the order
 * of a restart or a scan can be compared. Settings, local addresses and the paired list are given
 * through GivenState values that the fake changes. The tests cover how overlapping restart
 * requests merge, how a failed pass reaches its callers, the order of steps in a restart, which
 * steps each kind of scan runs, and how subnet sweeps share their probes.
 */
#include "discovery/discovery_coordinator.h"

#include "core/device_records.h"
#include "core/network_log_notifier.h"
#include "core/settings_state.h"
#include "discovery/nearby_registry.h"
#include "discovery/running_server.h"

#include "support/fake_clock.h"
#include "support/given_state.h"
#include "support/run_task.h"
#include "support/silent_registry.h"

#include <QCoroTimer>

#include <stdexcept>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// The registry, the server and the three services, recording the calls; the settings,
// the addresses and the paired list as given.
class FakeControl final : public test::SilentRegistry,
                          public RunningServer,
                          public MdnsOperations,
                          public MulticastOperations,
                          public ScanOperations
{
public:
    FakeControl()
    {
        settings.change([](SettingsState& state) {
            state.port = 41286;
            state.mdnsScan = true;
            state.multicastScan = true;
            state.fullNetScan = false;
            state.scanIpRange.reset();
        });
        FavoriteDevice record;
        record.ip = QStringLiteral("10.0.0.2");
        paired.setState({record});
    }

    bool isDiscoveryEnabled() const override { return true; }
    std::optional<int> runningPort() const override { return serverPort; }
    bool isScanning() const override { return scanning; }
    // Records each change of the scanning flag, so a full scan's calls begin with "scanning" and
    // end with "idle".
    void setScanning(bool v) override
    {
        scanning = v;
        calls.append(v ? QStringLiteral("scanning") : QStringLiteral("idle"));
    }
    QCoro::Task<void> advertise(int port) override
    {
        calls.append(QStringLiteral("advertise %1").arg(port));
        co_return;
    }
    // Each restart pass begins by stopping the advertisement, so this counts passes.
    QCoro::Task<void> stopAdvertise() override
    {
        calls.append(QStringLiteral("stopAdvertise"));
        ++passes;
        // A slow pass stays in progress for 30 ms, long enough for further requests to arrive
        // during it.
        if (slowPasses > 0) {
            --slowPasses;
            auto pause = QCoro::sleepFor(30ms);
            co_await pause;
        }
        // A failing pass throws after its pause, so the failure comes from a pass that other
        // requests may be waiting on.
        if (failPasses > 0) {
            --failPasses;
            throw std::runtime_error("broken");
        }
    }
    QCoro::Task<void> browse() override
    {
        calls.append(QStringLiteral("browse"));
        co_return;
    }
    QCoro::Task<void> stopBrowse() override
    {
        calls.append(QStringLiteral("stopBrowse"));
        co_return;
    }
    QCoro::Task<bool> restartListener() override
    {
        calls.append(QStringLiteral("restartMulticast"));
        // Answers as multicast says, so the coordinator learns whether a listener now runs.
        co_return multicast;
    }
    void announcePresence(bool force, bool repeat) override
    {
        calls.append(QStringLiteral("announce force=%1 repeat=%2").arg(force).arg(repeat));
    }
    QCoro::Task<void> recheckKnown(bool force) override
    {
        calls.append(QStringLiteral("recheck force=%1").arg(force));
        co_return;
    }
    QCoro::Task<void> probePaired(QList<FavoriteDevice>) override
    {
        calls.append(QStringLiteral("probePaired"));
        co_return;
    }
    QCoro::Task<bool> sweepRange(QStringList excluded, int port, QString text) override
    {
        calls.append(QStringLiteral("sweepRange %1 %2 %3").arg(excluded.join(u','), QString::number(port), text));
        co_return rangeSwept;
    }
    QCoro::Task<void> sweepSubnet(QStringList, QString local, int, std::optional<int> concurrency) override
    {
        calls.append(QStringLiteral("sweepSubnet %1 %2").arg(local, concurrency ? QString::number(*concurrency) : QStringLiteral("default")));
        co_return;
    }

    void setMdns(bool on)
    {
        settings.change([on](SettingsState& state) { state.mdnsScan = on; });
    }
    void setMulticast(bool on)
    {
        settings.change([on](SettingsState& state) { state.multicastScan = on; });
        // Keeps the listener's answer in step with the setting.
        multicast = on;
    }
    void setFullNet(bool on)
    {
        settings.change([on](SettingsState& state) { state.fullNetScan = on; });
    }
    void setRange(const QString& range)
    {
        settings.change([&range](SettingsState& state) { state.scanIpRange = range; });
    }
    void setLocals(QStringList locals) { network.setState(NetworkState{std::move(locals), true}); }

    test::GivenState<SettingsState> settings;
    test::GivenState<NetworkState> network;
    test::GivenState<QList<FavoriteDevice>> paired;
    // Matches the configured port; reset, it means the server is stopped.
    std::optional<int> serverPort = 41286;
    // What restarting the listener answers: whether one runs afterwards.
    bool multicast = true;
    bool scanning = false;
    // What sweepRange answers.
    bool rangeSwept = false;
    int passes = 0;
    int slowPasses = 0;
    int failPasses = 0;
    QStringList calls;
};

class Coordinator : public testing::Test
{
protected:
    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    FakeControl control;
    DiscoveryCoordinator coordinator{DiscoverySources{control.settings, control.network, control.paired, control,
        control, control, control, control, log}, 0ms};
};

TEST_F(Coordinator, RequestsDuringAPassMergeIntoOneMorePass)
{
    control.slowPasses = 1;
    // The first request starts a slow pass; the three after it arrive while it runs.
    QCoro::Task<void> first = coordinator.restartServices();
    QCoro::Task<void> second = coordinator.restartServices();
    QCoro::Task<void> third = coordinator.restartServices();
    QCoro::Task<void> fourth = coordinator.restartServices();
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    runTask(std::move(fourth));
    // The later three requests merge into a single pass after the first.
    EXPECT_EQ(control.passes, 2);
}

TEST_F(Coordinator, FailedPassReachesItsCallersUnlessANewerRequestCame)
{
    control.failPasses = 1;
    // With no newer request, the failure reaches the caller; the next request then runs a pass
    // that succeeds.
    EXPECT_THROW(runTask(coordinator.restartServices()), std::runtime_error);
    runTask(coordinator.restartServices());

    control.failPasses = 1;
    control.slowPasses = 1;
    QCoro::Task<void> failing = coordinator.restartServices();
    QCoro::Task<void> newer = coordinator.restartServices();
    // The newer request came during the failing pass, so neither caller sees the throw; passes
    // reach 2 + 2 = 4.
    EXPECT_NO_THROW(runTask(std::move(failing)));
    EXPECT_NO_THROW(runTask(std::move(newer)));
    EXPECT_EQ(control.passes, 4);
}

TEST_F(Coordinator, RestartWithMulticastOffRechecksAndLeavesMdnsOffWithoutServer)
{
    control.setMulticast(false);
    control.serverPort.reset();
    runTask(coordinator.restartOnce());
    // With no listener running there is no announce, and with no server port there is no advertise
    // or browse.
    EXPECT_EQ(control.calls, (QStringList{QStringLiteral("stopAdvertise"), QStringLiteral("stopBrowse"),
        QStringLiteral("restartMulticast"), QStringLiteral("recheck force=0")}));
}

TEST_F(Coordinator, RestartWithServerRunningAdvertisesAndBrowses)
{
    runTask(coordinator.restartOnce());
    // The new listener rechecks the listed devices and announces this one at once.
    EXPECT_EQ(control.calls, (QStringList{QStringLiteral("stopAdvertise"), QStringLiteral("stopBrowse"),
        QStringLiteral("restartMulticast"), QStringLiteral("recheck force=0"), QStringLiteral("announce force=1 repeat=0"),
        QStringLiteral("advertise 41286"), QStringLiteral("browse")}));
}

TEST_F(Coordinator, ScanDoesNothingWhileAnotherRunsOrTheServerIsStopped)
{
    // A scan while another one runs does nothing.
    control.scanning = true;
    runTask(coordinator.scan());
    control.scanning = false;
    control.serverPort.reset();
    runTask(coordinator.scan());
    runTask(coordinator.quickScan());
    EXPECT_TRUE(control.calls.isEmpty());
}

TEST_F(Coordinator, QuickScanSkipsRecheckAndSubnetsButSweepsTheRange)
{
    control.setFullNet(true);
    control.setRange(QStringLiteral("10.0.0.5-9"));
    control.setLocals({QStringLiteral("192.168.1.5")});
    // Passing true runs the quick variant: no recheck and no subnet sweeps even with the
    // full-network scan on, but the range is still swept, excluding the paired 10.0.0.2.
    runTask(coordinator.scan(true));
    EXPECT_EQ(control.calls, (QStringList{QStringLiteral("scanning"), QStringLiteral("browse"),
        QStringLiteral("announce force=1 repeat=1"), QStringLiteral("probePaired"),
        QStringLiteral("sweepRange 10.0.0.2 41286 10.0.0.5-9"), QStringLiteral("idle")}));
}

TEST_F(Coordinator, FullScanOnADesktopSweepsEverySubnetAtOnce)
{
    control.setFullNet(true);
    control.setMdns(false);
    control.setMulticast(false);
    control.setLocals({QStringLiteral("192.168.1.5"), QStringLiteral("192.168.1.6"), QStringLiteral("10.0.0.7"),
        QStringLiteral("10.0.1.7"), QStringLiteral("172.16.0.2")});
    // The range is passed on as written, even with its end below its start.
    control.setRange(QStringLiteral("10.0.0.5-10.0.0.3"));
    runTask(coordinator.scanNow());
    // With mDNS and multicast off there is no browse and no announce, and this full scan forces
    // the recheck.
    EXPECT_EQ(control.calls, (QStringList{QStringLiteral("scanning"), QStringLiteral("recheck force=1"),
        QStringLiteral("probePaired"), QStringLiteral("sweepRange 10.0.0.2 41286 10.0.0.5-10.0.0.3"),
        QStringLiteral("sweepSubnet 192.168.1.5 64"), QStringLiteral("sweepSubnet 10.0.0.7 64"),
        QStringLiteral("sweepSubnet 10.0.1.7 64"), QStringLiteral("sweepSubnet 172.16.0.2 64"),
        QStringLiteral("idle")}));
}

TEST_F(Coordinator, SubnetConcurrencyShares256Probes)
{
    // One and three subnets both expect 85 (256 / 3 rounded down), four expect 64 (256 / 4), and
    // 300 expect 1 rather than 0.
    EXPECT_EQ(DiscoveryCoordinator::subnetConcurrency(1), 85);
    EXPECT_EQ(DiscoveryCoordinator::subnetConcurrency(3), 85);
    EXPECT_EQ(DiscoveryCoordinator::subnetConcurrency(4), 64);
    EXPECT_EQ(DiscoveryCoordinator::subnetConcurrency(300), 1);
}

TEST_F(Coordinator, QuickScanRechecksAndAnnouncesOnce)
{
    runTask(coordinator.quickScan());
    // quickScan sets no scanning flag and sweeps nothing: it only rechecks without forcing and
    // announces once.
    EXPECT_EQ(control.calls, (QStringList{QStringLiteral("recheck force=0"), QStringLiteral("announce force=0 repeat=0")}));
}

} // namespace
} // namespace couchwave
