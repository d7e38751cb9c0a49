/*
 * Re-probes listed devices in passes. The periodic timer, the urgent timer and markUrgent all call
 * run, which starts at most one detached pass at a time, tracked by m_running, m_generation and
 * the m_done OneShot that waitForPass awaits. A pass does nothing unless the registry is
 * discoverable and not scanning, no recheck runs and the server runs. Otherwise it prunes the
 * registry, picks devices with takeDevices, probes them through a BoundedTaskRunner of kCap, and
 * hands each result to onResult, which lists the device again or counts a failure toward removal.
 * When a pass ends, armUrgentTimer schedules one more run after urgentDelay while any listed
 * device is still urgent.
 */
#include "discovery/nearby_heartbeat.h"

#include "core/detached_task.h"
#include "core/free_heap.h"
#include "core/network_log_notifier.h"
#include "discovery/bounded_task_runner.h"
#include "discovery/device_prober.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_presence.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace couchwave {

NearbyHeartbeat::NearbyHeartbeat(NearbyDevicesNotifier& registry, NearbyPresence& presence, DeviceProber& prober,
    NetworkLogNotifier& log, std::function<bool()> serverRuns, const Clock& clock, NearbyDevicesTimers timers)
    : m_registry(registry)
    , m_presence(presence)
    , m_prober(prober)
    , m_log(log)
    , m_serverRuns(std::move(serverRuns))
    , m_clock(clock)
    , m_timers(timers)
{
    // Started here, so the first periodic pass comes one interval after construction (15 s by
    // default).
    m_timer.setInterval(m_timers.heartbeatInterval);
    connect(&m_timer, &QTimer::timeout, this, &NearbyHeartbeat::run);
    m_timer.start();
}

NearbyHeartbeat::~NearbyHeartbeat() = default;

// A request made while a pass runs is not queued. Instead, the urgent timer is armed, so urgent
// devices get another pass urgentDelay later.
void NearbyHeartbeat::run()
{
    if (m_running) {
        armUrgentTimer();
        return;
    }
    m_running = true;
    // A fresh OneShot for each pass. Waiters of an earlier pass hold their own pointer to theirs.
    m_done = std::make_shared<OneShot<bool>>();
    // The generation lets a pass clear m_running only when it is still the latest pass started.
    runDetached(pass(++m_generation, m_done), lcNearbyDevices(), QStringLiteral("A heartbeat pass failed:"));
}

QCoro::Task<void> NearbyHeartbeat::waitForPass()
{
    if (!m_running || !m_done)
        co_return;
    // Copied, so the OneShot being awaited stays alive even if m_done is replaced by a later pass.
    const std::shared_ptr<OneShot<bool>> done = m_done;
    auto waiting = done->wait();
    co_await waiting;
}

// A pass already in flight is not cancelled; only the timers stop.
void NearbyHeartbeat::stop()
{
    m_timer.stop();
    cancelUrgentTimer();
}

// The urgent mark stays until the device answers (upsertDevice), is removed, or reset clears it.
void NearbyHeartbeat::markUrgent(const QString& fingerprint)
{
    m_urgent.insert(fingerprint);
    run();
}

// The urgent timer is cancelled only once no urgent fingerprint is left.
void NearbyHeartbeat::clearUrgent(const QString& fingerprint)
{
    m_urgent.remove(fingerprint);
    if (m_urgent.isEmpty())
        cancelUrgentTimer();
}

void NearbyHeartbeat::clearAllUrgent()
{
    m_urgent.clear();
    cancelUrgentTimer();
}

void NearbyHeartbeat::cancelUrgentTimer()
{
    m_urgentTimer.reset();
}

// At most one urgent timer exists. It is armed only when some urgent fingerprint is still listed,
// so urgent marks for devices that are gone do not keep it firing.
void NearbyHeartbeat::armUrgentTimer()
{
    if (m_urgentTimer)
        return;
    bool anyListed = false;
    for (const Device& d : m_registry.state().devices)
        anyListed = anyListed || m_urgent.contains(d.fingerprint);
    if (!anyListed)
        return;
    m_urgentTimer = std::make_unique<QTimer>();
    m_urgentTimer->setSingleShot(true);
    // release() leaves m_urgentTimer null before run(), so that run, or the pass it starts, can
    // arm a new timer.
    connect(m_urgentTimer.get(), &QTimer::timeout, this, [this] {
        // Deleting the timer inside its own signal is left to the event loop.
        m_urgentTimer.release()->deleteLater();
        run();
    });
    m_urgentTimer->start(m_timers.urgentDelay);
}

// The pass may outlive the heartbeat, so self is checked after the await. done is held by its own
// shared pointer and is safe to use either way.
QCoro::Task<void> NearbyHeartbeat::pass(quint64 generation, std::shared_ptr<OneShot<bool>> done)
{
    QPointer<NearbyHeartbeat> self(this);
    try {
        auto checking = round();
        co_await checking;
    } catch (const std::exception& e) {
        if (self)
            qCWarning(lcNearbyDevices) << "Heartbeat failed:" << e.what();
    }
    // Set before the self check, so waiters wake even when the heartbeat was destroyed during the
    // pass.
    done->set(true);
    if (!self)
        co_return;
    // An exception from round was logged above; the pass still ends normally here.
    if (m_generation == generation)
        m_running = false;
    armUrgentTimer();
}

// The urgent devices first, in listing order, then the due ones, up to the cap. The due ones
// go longest unchecked first (in listing order among equals): taken in listing order alone,
// the first two passes' worth of devices that are due every 30 s would be due again at every
// other pass, and the devices listed after them would never be checked at all.
QList<Device> NearbyHeartbeat::takeDevices(qint64 at) const
{
    const QList<Device> listed = m_registry.orderedDevices();
    QList<Device> taken;
    QList<Device> due;
    for (const Device& d : listed) {
        if (m_urgent.contains(d.fingerprint)) {
            if (taken.size() < kCap)
                taken.append(d);
        } else if (m_presence.isDue(d, at)) {
            due.append(d);
        }
    }
    const auto lastCheck = [this](const Device& d) {
        const std::optional<DeviceHealth> health = m_presence.health(d.fingerprint);
        // A device with no health record or no check yet sorts as the oldest possible, so
        // never-checked devices go first. Example with kCap 8: 3 urgent and 10 due give the 3
        // urgent plus the 5 due with the oldest checks.
        return health && health->lastCheck ? *health->lastCheck : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(due.begin(), due.end(),
        [&lastCheck](const Device& a, const Device& b) { return lastCheck(a) < lastCheck(b); });
    // Urgent devices beyond the cap are left for a later pass, and due ones fill only what the
    // urgent left.
    for (const Device& d : due) {
        if (taken.size() >= kCap)
            break;
        taken.append(d);
    }
    return taken;
}

QCoro::Task<void> NearbyHeartbeat::round()
{
    // A pass also stands down while a scan or a recheck of all devices runs, since these probe the
    // same devices.
    if (!m_registry.state().discoverable || m_registry.state().scanningNow || m_recheckRunning || !m_serverRuns())
        co_return;
    // Stale devices are removed before choosing, so they are not probed.
    m_registry.prune();
    if (m_registry.state().devices.isEmpty())
        co_return;
    // One timestamp both selects the devices and stamps their checks.
    const qint64 passTime = m_clock.monotonicMs();
    const QList<Device> taken = takeDevices(passTime);
    if (taken.isEmpty())
        co_return;

    using Result = std::pair<Device, std::optional<Device>>;
    std::vector<BoundedTaskRunner<Result>::Factory> tasks;
    QPointer<NearbyHeartbeat> self(this);
    for (const Device& d : taken) {
        tasks.push_back([self, d, passTime]() -> QCoro::Task<Result> {
            if (!self)
                co_return Result{d, std::nullopt};
            // lastCheck moves when the probe starts, whatever it answers, so a silent device also
            // waits its due interval before being chosen again.
            self->m_presence.recordCheck(d.fingerprint, passTime);
            auto checking = self->checkDevice(d);
            std::optional<Device> answer = co_await checking;
            co_return Result{d, std::move(answer)};
        });
    }
    // The number of devices taken never exceeds kCap, so every probe of the pass can run at once.
    BoundedTaskRunner<Result> runner(kCap, std::move(tasks));
    auto running = runner.run([self, &runner](Result result) {
        // Once the heartbeat is gone or discovery is off, the remaining results are dropped and
        // the runner is cancelled.
        if (!self || !self->m_registry.state().discoverable) {
            runner.cancel();
            return;
        }
        self->onResult(result.first, result.second);
    });
    co_await running;
    // Each probe is a TLS handshake, whose many small blocks leave the heap with holes; with
    // a pass every interval they would add up to a megabyte or more that no device uses.
    releaseFreeHeap();
}

// Discoverability is checked before and after the probe, so an answer that arrives after discovery
// was turned off is discarded.
QCoro::Task<std::optional<Device>> NearbyHeartbeat::checkDevice(Device device)
{
    if (!m_registry.state().discoverable)
        co_return std::nullopt;
    qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Checking %1").arg(device.ip);
    QPointer<NearbyHeartbeat> self(this);
    auto fetching = m_prober.fetchInfo(device.ip, device.port, false, device.fingerprint);
    auto result = co_await fetching;
    // The probe expects the listed fingerprint. If the heartbeat was destroyed meanwhile, its
    // members are not touched.
    if (!self || !m_registry.state().discoverable)
        co_return std::nullopt;
    co_return result;
}

// An answer relists the device, which zeroes its failures and clears its urgent mark. Silence
// counts a failure. Example: a device sighted recently survives its first failure and goes on the
// second, while an unsighted or stale one goes on the first.
void NearbyHeartbeat::onResult(const Device& device, const std::optional<Device>& result)
{
    if (result) {
        m_registry.upsertDevice(*result);
        return;
    }
    // Stamped with the current time, not the pass time, since the probe may have taken a while.
    const NearbyPresence::FailedCheck check = m_presence.recordFailedCheck(device, m_clock.monotonicMs());
    if (!check.removes)
        return;
    // Another device may have taken the address while the probe ran; only the probed one goes.
    const auto listed = m_registry.state().devices.constFind(device.ip);
    if (listed == m_registry.state().devices.cend() || listed->fingerprint != device.fingerprint)
        return;
    m_log.addLine(QStringLiteral("[TCP] Removed %1, %2 after %3 failed heartbeat checks")
                      .arg(listed->alias, device.ip, QString::number(check.failures)));
    m_registry.removeDevice(device.ip);
}

} // namespace couchwave
