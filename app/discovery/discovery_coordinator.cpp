#include "discovery/discovery_coordinator.h"

#include "core/owned_sleep.h"
#include "discovery/ip_range.h"
#include "net/request_error.h"

#include <QPointer>

#include <algorithm>
#include <optional>
#include <vector>

namespace couchwave {

DiscoveryCoordinator::DiscoveryCoordinator(DiscoveryControl& control, std::chrono::milliseconds probePause,
    QObject* parent)
    : QObject(parent)
    , m_control(control)
    , m_probePause(probePause)
{
}

int DiscoveryCoordinator::subnetConcurrency(int subnets)
{
    return std::min(kMaxSubnetConcurrency, std::max(1, kTotalSweepConcurrency / std::max(1, subnets)));
}

QCoro::Task<void> DiscoveryCoordinator::scan(bool quick, bool force)
{
    if (!m_control.runningServerPort() || m_control.scanningNow())
        co_return;
    m_control.setScanning(true);
    QPointer<DiscoveryCoordinator> self(this);
    std::exception_ptr error;
    try {
        auto steps = scanSteps(quick, force);
        co_await steps;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        m_control.addNetworkLogLine(QStringLiteral("[Scan] Smart scan failed: ") + errorText(error));
    m_control.setScanning(false);
}

QCoro::Task<void> DiscoveryCoordinator::scanSteps(bool quick, bool force)
{
    if (!quick) {
        auto recheck = m_control.recheckKnown(force);
        co_await recheck;
    }
    const bool mdns = m_control.mdnsScanEnabled();
    const bool multicast = m_control.multicastScanEnabled();
    if (mdns) {
        auto browsing = m_control.browse();
        co_await browsing;
    }
    if (multicast)
        m_control.announce(quick || force, true);
    if (mdns || multicast) {
        // Announcements and browsing get a head start before the active probes.
        auto pause = sleepFor(*this, m_probePause);
        if (!co_await pause)
            co_return;
    }
    auto paired = m_control.probePaired();
    co_await paired;
    if (!m_control.fullNetScanEnabled())
        co_return;

    const int port = m_control.portSetting();
    const QStringList excluded = m_control.pairedAddresses();
    bool rangeSwept = false;
    const QString range = m_control.scanIpRange();
    if (!range.isEmpty()) {
        auto ranged = m_control.sweepRange(excluded, port, range);
        rangeSwept = co_await ranged;
    }
    if (rangeSwept || quick)
        co_return;
    auto subnets = sweepSubnets(excluded, port);
    co_await subnets;
}

QCoro::Task<void> DiscoveryCoordinator::sweepSubnets(QStringList excluded, int port)
{
    const QStringList subnets = subnetsOf(m_control.legacyScanAddresses());
    if (subnets.isEmpty())
        co_return;
    if (!m_control.isDesktop()) {
        for (const QString& local : subnets) {
            auto sweep = m_control.sweepSubnet(excluded, local, port, std::nullopt);
            co_await sweep;
        }
        co_return;
    }
    // All subnets at once, sharing one budget of probes in flight.
    const int concurrency = subnetConcurrency(int(subnets.size()));
    std::vector<QCoro::Task<void>> sweeps;
    sweeps.reserve(std::size_t(subnets.size()));
    for (const QString& local : subnets)
        sweeps.push_back(m_control.sweepSubnet(excluded, local, port, concurrency));
    for (QCoro::Task<void>& sweep : sweeps)
        co_await sweep;
}

QCoro::Task<void> DiscoveryCoordinator::quickScan()
{
    if (!m_control.runningServerPort() || m_control.scanningNow())
        co_return;
    QPointer<DiscoveryCoordinator> self(this);
    std::exception_ptr error;
    try {
        auto recheck = m_control.recheckKnown(false);
        co_await recheck;
        if (self && m_control.multicastScanEnabled())
            m_control.announce(false, false);
    } catch (...) {
        error = std::current_exception();
    }
    if (self && error)
        m_control.addNetworkLogLine(QStringLiteral("[Scan] Quick scan failed: ") + errorText(error));
}

QCoro::Task<void> DiscoveryCoordinator::restartServices()
{
    ++m_restartRequests;
    std::shared_ptr<RestartRun> run = m_restartRun;
    if (!run) {
        run = std::make_shared<RestartRun>();
        m_restartRun = run;
        // Runs on its own; every caller waits on the run, not on this task.
        restartLoop(run);
    }
    auto finished = run->wait();
    const std::optional<std::exception_ptr> outcome = co_await finished;
    if (outcome && *outcome)
        std::rethrow_exception(*outcome);
}

QCoro::Task<void> DiscoveryCoordinator::restartLoop(std::shared_ptr<RestartRun> run)
{
    QPointer<DiscoveryCoordinator> self(this);
    std::optional<quint64> handled;
    std::exception_ptr failure;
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
    if (m_restartRun == run)
        m_restartRun.reset();
    run->set(failure);
}

QCoro::Task<void> DiscoveryCoordinator::restartOnce()
{
    auto unadvertise = m_control.stopAdvertise();
    co_await unadvertise;
    auto unbrowse = m_control.stopBrowse();
    co_await unbrowse;
    auto multicast = m_control.restartMulticast();
    const bool listening = co_await multicast;
    if (!listening) {
        auto recheck = m_control.recheckKnown(false);
        co_await recheck;
    }
    const std::optional<int> port = m_control.runningServerPort();
    if (port && m_control.discoverable() && m_control.mdnsScanEnabled()) {
        auto advertising = m_control.advertise(*port);
        co_await advertising;
        auto browsing = m_control.browse();
        co_await browsing;
    }
}

} // namespace couchwave
