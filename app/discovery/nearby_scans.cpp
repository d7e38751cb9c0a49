/*
 * Probes hosts and feeds what answers into the nearby registry. recheckKnown re-probes every
 * listed device, sweepSubnet the /24 around a local address, sweepRange an explicit range, and
 * probePaired the addresses of paired devices. Each batch runs through a BoundedTaskRunner whose
 * listener lists answering devices (a recheck also removes silent ones) and cancels the rest once
 * this object is gone or discovery is off. Rechecks take turns with heartbeat passes through
 * setRecheckRunning and m_recheckRun. Subnet runners are kept per local address in
 * m_subnetRunners, so a new sweep or dispose can cancel them.
 */
#include "discovery/nearby_scans.h"

#include "discovery/ip_range.h"
#include "discovery/nearby_devices_notifier.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace couchwave {

namespace {

using ProbeResult = std::optional<Device>;

} // namespace

NearbyScans::NearbyScans(NearbyDevicesNotifier& registry, const Clock& clock, bool desktop, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_clock(clock)
    , m_desktop(desktop)
{
}

// Cancels the subnet sweeps still running.
NearbyScans::~NearbyScans()
{
    dispose();
}

void NearbyScans::dispose()
{
    for (const auto& runner : std::as_const(m_subnetRunners))
        runner->cancel();
    m_subnetRunners.clear();
}

// Joins a recheck already running instead of starting another. It waits out heartbeat passes,
// skips when the last recheck is too recent unless forced, and blocks heartbeat passes while it
// runs.
QCoro::Task<void> NearbyScans::recheckKnown(bool force)
{
    QPointer<NearbyScans> self(this);
    // Loops because another recheck or pass may have started during the wait.
    for (;;) {
        if (const std::shared_ptr<OneShot<bool>> running = m_recheckRun) {
            auto joined = running->wait();
            co_await joined;
            co_return;
        }
        if (!m_registry.isHeartbeatRunning())
            break;
        // A heartbeat pass probes the same devices; let it finish first.
        auto heartbeat = m_registry.waitForHeartbeat();
        co_await heartbeat;
        if (!self)
            co_return;
    }
    // The spacing counts from the end of the previous recheck, even a failed one.
    if (!force && m_lastRecheckAt && m_clock.monotonicMs() - *m_lastRecheckAt < kRecheckSpacingMs)
        co_return;

    // Published before the first await, so later callers join this run.
    const auto run = std::make_shared<OneShot<bool>>();
    m_recheckRun = run;
    m_registry.setRecheckRunning(true);
    // The error is held so that the bookkeeping and waking below happen before it is rethrown.
    std::exception_ptr error;
    try {
        auto all = recheckAll();
        co_await all;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        m_lastRecheckAt = m_clock.monotonicMs();
        // Cleared only when no other run replaced this one.
        if (m_recheckRun == run) {
            m_recheckRun.reset();
            m_registry.setRecheckRunning(false);
        }
    }
    // Waiters are woken even when this object was destroyed.
    run->set(true);
    if (error)
        std::rethrow_exception(error);
}

// Probes every listed device at the default concurrency, with no cap or due rule. A single silent
// answer removes the device by address.
QCoro::Task<void> NearbyScans::recheckAll()
{
    if (!m_registry.isDiscoveryEnabled())
        co_return;
    // Stale devices are dropped first, so they are not probed.
    m_registry.prune();
    const QList<Device> listed = m_registry.orderedDevices();
    if (listed.isEmpty())
        co_return;

    using Result = std::pair<QString, ProbeResult>;
    QPointer<NearbyScans> self(this);
    std::vector<BoundedTaskRunner<Result>::Factory> tasks;
    for (const Device& device : listed) {
        tasks.push_back([self, device]() -> QCoro::Task<Result> {
            if (!self)
                co_return Result{device.ip, std::nullopt};
            auto check = self->m_registry.checkDevice(device);
            ProbeResult answer = co_await check;
            co_return Result{device.ip, std::move(answer)};
        });
    }
    BoundedTaskRunner<Result> runner(defaultConcurrency(), std::move(tasks));
    BoundedTaskRunner<Result>::Listener listener = [self, &runner](Result result) {
        if (!self || !self->m_registry.isDiscoveryEnabled()) {
            runner.cancel();
            return;
        }
        // Removal is by address alone, without a fingerprint check.
        if (result.second)
            self->m_registry.upsertDevice(*result.second);
        else
            self->m_registry.removeDevice(result.first);
    };
    auto running = runner.run(std::move(listener));
    co_await running;
}

// Builds the tasks lazily: nothing probes until the runner runs. With skipListed, an address
// listed by then is skipped when its turn comes.
std::shared_ptr<NearbyScans::Runner> NearbyScans::probeRunner(const QStringList& hosts, int port, int concurrency,
    bool skipListed)
{
    QPointer<NearbyScans> self(this);
    std::vector<Runner::Factory> tasks;
    tasks.reserve(std::size_t(hosts.size()));
    for (const QString& host : hosts) {
        tasks.push_back([self, host, port, skipListed]() -> QCoro::Task<ProbeResult> {
            if (!self)
                co_return std::nullopt;
            // Found by another way while this probe waited in the queue.
            if (skipListed && self->m_registry.state().devices.contains(host))
                co_return std::nullopt;
            auto probe = self->m_registry.probeEndpoint(host, port, std::nullopt);
            ProbeResult answer = co_await probe;
            co_return answer;
        });
    }
    return std::make_shared<Runner>(concurrency, std::move(tasks));
}

QCoro::Task<void> NearbyScans::probeAndList(std::shared_ptr<Runner> runner)
{
    QPointer<NearbyScans> self(this);
    // The runner holds its listener, so the listener must not hold the runner.
    Runner* const raw = runner.get();
    Runner::Listener listener = [self, raw](ProbeResult found) {
        if (!self || !self->m_registry.isDiscoveryEnabled()) {
            raw->cancel();
            return;
        }
        if (found)
            self->m_registry.upsertDevice(*found);
    };
    auto running = runner->run(std::move(listener));
    co_await running;
}

QCoro::Task<void> NearbyScans::sweepSubnet(QStringList excluded, QString localAddress, int port,
    std::optional<int> concurrency)
{
    if (!m_registry.isDiscoveryEnabled())
        co_return;
    // A sweep of this address is already running.
    if (m_registry.state().runningIps.count(localAddress) != 0)
        co_return;
    const std::optional<qint64> local = ipv4ToInt(localAddress);
    if (!local)
        co_return;
    m_registry.setSweeping(localAddress, true);

    // Keeps the first three octets; hosts 0 and 255 are never probed.
    const quint32 base = quint32(*local) & 0xFFFFFF00u;
    const QSet<QString> skip(excluded.cbegin(), excluded.cend());
    const auto& listed = m_registry.state().devices;
    QStringList hosts;
    for (quint32 last = 1; last <= 254; ++last) {
        const QString host = intToIpv4(base | last);
        if (host != localAddress && !skip.contains(host) && !listed.contains(host))
            hosts.append(host);
    }
    // A runner needs a task; this device's own server refuses its own probe.
    if (hosts.isEmpty())
        hosts.append(localAddress);

    // Any runner still kept for this address is cancelled before it is replaced.
    if (const auto previous = m_subnetRunners.value(localAddress))
        previous->cancel();
    const std::shared_ptr<Runner> runner = probeRunner(hosts, port, concurrency.value_or(defaultConcurrency()), true);
    m_subnetRunners.insert(localAddress, runner);
    QPointer<NearbyScans> self(this);
    auto sweeping = probeAndList(runner);
    co_await sweeping;
    if (!self)
        co_return;
    // Removed only when still this sweep's runner, so a newer runner is left in place.
    if (m_subnetRunners.value(localAddress) == runner)
        m_subnetRunners.remove(localAddress);
    m_registry.setSweeping(localAddress, false);
}

// Returns false when discovery is off, the range does not parse or give hosts, or every host is
// excluded or listed; true once the probes finish.
QCoro::Task<bool> NearbyScans::sweepRange(QStringList excluded, int port, QString range)
{
    if (!m_registry.isDiscoveryEnabled())
        co_return false;
    const auto bounds = parseIpRange(range);
    if (!bounds)
        co_return false;
    const std::optional<QStringList> all = rangeHosts(bounds->first, bounds->second);
    if (!all)
        co_return false;
    const QSet<QString> skip(excluded.cbegin(), excluded.cend());
    const auto& listed = m_registry.state().devices;
    QStringList hosts;
    for (const QString& host : *all) {
        if (!skip.contains(host) && !listed.contains(host))
            hosts.append(host);
    }
    if (hosts.isEmpty())
        co_return false;
    // Not rechecked against the list at run time, unlike subnet sweeps.
    auto sweeping = probeAndList(probeRunner(hosts, port, defaultConcurrency(), false));
    co_await sweeping;
    co_return true;
}

// Probes each paired address not yet listed, expecting the paired fingerprint.
QCoro::Task<void> NearbyScans::probePaired(QList<FavoriteDevice> paired)
{
    if (!m_registry.isDiscoveryEnabled())
        co_return;
    QSet<QString> seen;
    QPointer<NearbyScans> self(this);
    std::vector<Runner::Factory> tasks;
    for (const FavoriteDevice& record : paired) {
        // Only the first record for an address is probed; later duplicates are skipped.
        const bool first = !seen.contains(record.ip);
        seen.insert(record.ip);
        if (!first || m_registry.state().devices.contains(record.ip))
            continue;
        tasks.push_back([self, record]() -> QCoro::Task<ProbeResult> {
            if (!self)
                co_return std::nullopt;
            auto probe = self->m_registry.probeEndpoint(record.ip, record.port, record.fingerprint);
            ProbeResult answer = co_await probe;
            co_return answer;
        });
    }
    if (tasks.empty())
        co_return;
    auto probing = probeAndList(std::make_shared<Runner>(defaultConcurrency(), std::move(tasks)));
    co_await probing;
}

} // namespace couchwave
