/*
 * Sequences discovery work over the services in DiscoverySources. A scan rechecks known devices,
 * browses mDNS and announces over multicast, pauses, probes paired devices, and then sweeps a
 * configured range or the local /24 subnets. A restart stops mDNS, restarts the multicast listener
 * and brings mDNS back. The registry's scanning flag keeps scans from overlapping. Restart
 * requests are counted, and one detached restartLoop per run keeps running passes until no request
 * arrived during the last one, then settles the shared OneShot that every restartServices caller
 * awaits. QPointer guards keep coroutines from touching members of a coordinator destroyed
 * mid-await.
 */
#include "discovery/discovery_coordinator.h"

#include "core/detached_task.h"
#include "core/network_log_notifier.h"
#include "core/device_records.h"
#include "core/owned_sleep.h"
#include "core/settings_state.h"
#include "discovery/nearby_registry.h"
#include "discovery/running_server.h"
#include "discovery/ip_range.h"
#include "discovery/nearby_devices_notifier.h"
#include "net/request_error.h"

#include <QPointer>

#include <algorithm>
#include <optional>
#include <vector>

namespace couchwave {

namespace {

// Paired addresses were already probed by probePaired earlier in the scan, so the sweeps skip
// them.
QStringList pairedAddresses(const QList<FavoriteDevice>& paired)
{
    QStringList out;
    for (const FavoriteDevice& record : paired)
        out.append(record.ip);
    return out;
}

} // namespace

DiscoveryCoordinator::DiscoveryCoordinator(DiscoverySources sources, std::chrono::milliseconds probePause,
    bool desktop, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
    , m_probePause(probePause)
    , m_desktop(desktop)
{
}

int DiscoveryCoordinator::subnetConcurrency(int subnets)
{
    // The shared budget is split evenly and capped: 1 or 3 subnets get 85 each (256 / 3 = 85), 4
    // get 64, and 300 get 1 rather than 0; zero subnets counts as one.
    return std::min(kMaxSubnetConcurrency, std::max(1, kTotalSweepConcurrency / std::max(1, subnets)));
}

QCoro::Task<void> DiscoveryCoordinator::scan(bool quick, bool force)
{
    // There is no scan without a running server, and none while another is marked in progress.
    if (!m_sources.server.runningPort() || m_sources.registry.isScanning())
        co_return;
    m_sources.registry.setScanning(true);
    QPointer<DiscoveryCoordinator> self(this);
    std::exception_ptr error;
    // Errors are caught so that the scanning flag is cleared even when a step throws; otherwise
    // every later scan would be refused.
    try {
        auto steps = scanSteps(quick, force);
        co_await steps;
    } catch (...) {
        error = std::current_exception();
    }
    // The coordinator was destroyed during the await, so neither the log nor the registry is
    // touched.
    if (!self)
        co_return;
    if (error)
        m_sources.networkLog.addLine(QStringLiteral("[Scan] Smart scan failed: ") + errorText(error));
    m_sources.registry.setScanning(false);
}

QCoro::Task<void> DiscoveryCoordinator::scanSteps(bool quick, bool force)
{
    if (!quick) {
        auto recheck = m_sources.scans.recheckKnown(force);
        co_await recheck;
    }
    const bool mdns = m_sources.settings.state().mdnsScan;
    const bool multicast = m_sources.settings.state().multicastScan;
    if (mdns) {
        auto browsing = m_sources.mdns.browse();
        co_await browsing;
    }
    // A quick or forced scan forces the announcement; both repeat it.
    if (multicast)
        m_sources.multicast.announcePresence(quick || force, true);
    if (mdns || multicast) {
        // Announcements and browsing get a head start before the active probes.
        auto pause = sleepFor(*this, m_probePause);
        // When the sleep reports failure, the scan ends here without the probes or sweeps.
        if (!co_await pause)
            co_return;
    }
    auto paired = m_sources.scans.probePaired(m_sources.paired.state());
    co_await paired;
    if (!m_sources.settings.state().fullNetScan)
        co_return;

    const int port = m_sources.settings.state().port;
    const QStringList excluded = pairedAddresses(m_sources.paired.state());
    bool rangeSwept = false;
    const QString range = m_sources.settings.state().scanIpRange.value_or(QString());
    // A configured range takes the place of the subnet sweep only when sweepRange reports that it
    // swept; quick scans never go on to the subnets.
    if (!range.isEmpty()) {
        auto ranged = m_sources.scans.sweepRange(excluded, port, range);
        rangeSwept = co_await ranged;
    }
    if (rangeSwept || quick)
        co_return;
    auto subnets = sweepSubnets(excluded, port);
    co_await subnets;
}

QCoro::Task<void> DiscoveryCoordinator::sweepSubnets(QStringList excluded, int port)
{
    const QStringList subnets = subnetsOf(m_sources.network.state().localIps);
    if (subnets.isEmpty())
        co_return;
    // Off the desktop the subnets are swept one after another, with no concurrency given.
    if (!m_desktop) {
        for (const QString& local : subnets) {
            auto sweep = m_sources.scans.sweepSubnet(excluded, local, port, std::nullopt);
            co_await sweep;
        }
        co_return;
    }
    // All subnets at once, sharing one budget of probes in flight.
    const int concurrency = subnetConcurrency(int(subnets.size()));
    // Every sweep is created before any is awaited, so they run side by side.
    std::vector<QCoro::Task<void>> sweeps;
    sweeps.reserve(std::size_t(subnets.size()));
    for (const QString& local : subnets)
        sweeps.push_back(m_sources.scans.sweepSubnet(excluded, local, port, concurrency));
    for (QCoro::Task<void>& sweep : sweeps)
        co_await sweep;
}

QCoro::Task<void> DiscoveryCoordinator::quickScan()
{
    // Unlike scan, a quick scan does not mark the registry as scanning: it is refused during a
    // full scan, but it does not block one.
    if (!m_sources.server.runningPort() || m_sources.registry.isScanning())
        co_return;
    QPointer<DiscoveryCoordinator> self(this);
    std::exception_ptr error;
    try {
        auto recheck = m_sources.scans.recheckKnown(false);
        co_await recheck;
        if (self && m_sources.settings.state().multicastScan)
            m_sources.multicast.announcePresence(false, false);
    } catch (...) {
        error = std::current_exception();
    }
    if (self && error)
        m_sources.networkLog.addLine(QStringLiteral("[Scan] Quick scan failed: ") + errorText(error));
}

QCoro::Task<void> DiscoveryCoordinator::restartServices()
{
    // The counter goes up before the run is looked up, so restartLoop sees this request even when
    // a pass is already under way.
    ++m_restartRequests;
    std::shared_ptr<RestartRun> run = m_restartRun;
    // Only the first request of a run starts the loop; later ones share its OneShot.
    if (!run) {
        run = std::make_shared<RestartRun>();
        m_restartRun = run;
        // Runs on its own; every caller waits on the run, not on this task.
        runDetached(restartLoop(run), lcNearbyDevices(), QStringLiteral("Restarting discovery failed:"));
    }
    auto finished = run->wait();
    const std::optional<std::exception_ptr> outcome = co_await finished;
    // Neither an empty outcome nor a null exception_ptr is rethrown; both end the call normally.
    if (outcome && *outcome)
        std::rethrow_exception(*outcome);
}

QCoro::Task<void> DiscoveryCoordinator::restartLoop(std::shared_ptr<RestartRun> run)
{
    QPointer<DiscoveryCoordinator> self(this);
    std::optional<quint64> handled;
    std::exception_ptr failure;
    // Example: one request starts a pass that notes 1; two more arrive during it, bringing the
    // count to 3; after the pass handled is 1, so a second pass notes 3, and if nothing more
    // arrives the loop ends after it.
    while (!handled || *handled != m_restartRequests) {
        const quint64 noted = m_restartRequests;
        std::exception_ptr error;
        try {
            auto pass = restartOnce();
            co_await pass;
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) {
            // The destroyed coordinator's members are left alone; the run is closed instead of
            // settled.
            run->close();
            co_return;
        }
        handled = noted;
        // A failure counts only when nobody asked again meanwhile; otherwise the next pass
        // supersedes it.
        if (error && noted == m_restartRequests) {
            failure = error;
            break;
        }
    }
    // The pointer is cleared before the run settles, so any later request starts a new run instead
    // of joining this one.
    if (m_restartRun == run)
        m_restartRun.reset();
    run->set(failure);
}

QCoro::Task<bool> DiscoveryCoordinator::restartMulticast()
{
    auto restarting = m_sources.multicast.restartListener();
    const bool listening = co_await restarting;
    // A new listener, while the server runs, rechecks the listed devices and tells the
    // others at once that this device is here.
    if (listening && m_sources.server.runningPort()) {
        auto recheck = m_sources.scans.recheckKnown(false);
        co_await recheck;
        m_sources.multicast.announcePresence(true, false);
    }
    co_return listening;
}

QCoro::Task<void> DiscoveryCoordinator::restartOnce()
{
    // Advertising and browsing are stopped first, so whatever starts below starts with the current
    // port and settings.
    auto unadvertise = m_sources.mdns.stopAdvertise();
    co_await unadvertise;
    auto unbrowse = m_sources.mdns.stopBrowse();
    co_await unbrowse;
    auto multicast = restartMulticast();
    const bool listening = co_await multicast;
    // When no listener runs, restartMulticast rechecked nothing, so the known devices are
    // rechecked here.
    if (!listening) {
        auto recheck = m_sources.scans.recheckKnown(false);
        co_await recheck;
    }
    const std::optional<int> port = m_sources.server.runningPort();
    // mDNS comes back only with a running server, discovery enabled and mDNS scanning on;
    // otherwise it stays stopped after this pass.
    if (port && m_sources.registry.isDiscoveryEnabled() && m_sources.settings.state().mdnsScan) {
        auto advertising = m_sources.mdns.advertise(*port);
        co_await advertising;
        auto browsing = m_sources.mdns.browse();
        co_await browsing;
    }
}

} // namespace couchwave
