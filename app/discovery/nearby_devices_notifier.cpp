#include "discovery/nearby_devices_notifier.h"

#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/owned_sleep.h"
#include "discovery/bounded_task_runner.h"
#include "discovery/probe_client.h"

#include <QCoroTimer>
#include <QPointer>

namespace couchwave {

Q_LOGGING_CATEGORY(lcNearbyDevices, "NearbyDevices")

namespace {

QString endpointOf(const QString& ip, int port)
{
    return ip + u':' + QString::number(port);
}

// The one key under which all announcers share their budget.
const QString kAllAnnouncers = QStringLiteral("*");

} // namespace

// One /hello handshake in flight; later callers for the endpoint wait for it too.
struct NearbyDevicesNotifier::PendingHello
{
    std::optional<QCoro::Task<void>> task;
    std::optional<Device> result;
};

NearbyDevicesNotifier::NearbyDevicesNotifier(DeviceProber& prober, NetworkLogNotifier& log,
    FavoriteDevicesNotifier* favorites, std::function<bool()> serverRuns, const Clock& clock, Options options,
    QObject* parent)
    : Notifier(NearbyDevicesState{}, parent)
    , m_prober(prober)
    , m_log(log)
    , m_favorites(favorites)
    , m_serverRuns(std::move(serverRuns))
    , m_clock(clock)
    , m_options(options)
    , m_announcerHellos(kAnnouncerHellosPerAddress, clock)
    , m_allAnnouncerHellos(kAnnouncerHellosInAll, clock)
{
    m_heartbeatTimer.setInterval(m_options.heartbeatInterval);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &NearbyDevicesNotifier::runHeartbeat);
    m_heartbeatTimer.start();
}

NearbyDevicesNotifier::~NearbyDevicesNotifier() = default;

QList<Device> NearbyDevicesNotifier::orderedDevices() const
{
    QList<Device> out;
    out.reserve(m_order.size());
    for (const QString& ip : m_order)
        out.append(state().devices.value(ip));
    return out;
}

DeviceHealth& NearbyDevicesNotifier::healthFor(const QString& fingerprint)
{
    return m_health[fingerprint];
}

std::optional<DeviceHealth> NearbyDevicesNotifier::health(const QString& fingerprint) const
{
    const auto it = m_health.constFind(fingerprint);
    if (it == m_health.cend())
        return std::nullopt;
    return *it;
}

void NearbyDevicesNotifier::publishDevices(QMap<QString, Device> devices, QStringList order)
{
    m_order = std::move(order);
    NearbyDevicesState next = state();
    next.devices = std::move(devices);
    setState(std::move(next));
}

void NearbyDevicesNotifier::refreshFavorite(const Device& device)
{
    if (!m_favorites)
        return;
    // Not waited for: a failed write is the paired list's to report.
    [](FavoriteDevicesNotifier* favorites, Device d) -> QCoro::Task<void> {
        try {
            auto refreshing = favorites->refresh(std::move(d));
            co_await refreshing;
        } catch (const std::exception& e) {
            qCWarning(lcNearbyDevices) << "Refreshing a paired device failed:" << e.what();
        }
    }(m_favorites, device);
}

QCoro::Task<void> NearbyDevicesNotifier::refreshFavoriteAndWait(Device device)
{
    if (!m_favorites)
        co_return;
    auto refreshing = m_favorites->refresh(std::move(device));
    co_await refreshing;
}

void NearbyDevicesNotifier::upsertDevice(const Device& d)
{
    const qint64 at = now();
    m_lastSeenByIp[d.ip] = at;
    DeviceHealth& h = healthFor(d.fingerprint);
    h.lastSuccess = at;
    h.lastCheck = at;
    h.failures = 0;
    clearUrgent(d.fingerprint);

    std::optional<Device> listed;
    for (const QString& ip : m_order) {
        const Device& candidate = state().devices[ip];
        if (candidate.fingerprint == d.fingerprint) {
            listed = candidate;
            break;
        }
    }
    if (listed && *listed == d)
        return;

    QMap<QString, Device> devices = state().devices;
    QStringList order = m_order;
    if (listed && listed->ip != d.ip) {
        m_lastSeenByIp.remove(listed->ip);
        devices.remove(listed->ip);
        order.removeOne(listed->ip);
        if (!devices.contains(d.ip))
            order.append(d.ip);
        devices.insert(d.ip, d);
        publishDevices(std::move(devices), std::move(order));
        refreshFavorite(d);
        m_log.addLine(QStringLiteral("[TCP] Updated %1, %2 => %3").arg(d.alias, listed->ip, d.ip));
        return;
    }
    if (!devices.contains(d.ip))
        order.append(d.ip);
    devices.insert(d.ip, d);
    publishDevices(std::move(devices), std::move(order));
    refreshFavorite(d);
    m_log.addLine((listed ? QStringLiteral("[TCP] Updated %1, %2") : QStringLiteral("[TCP] Discovered %1, %2"))
                      .arg(d.alias, d.ip));
}

bool NearbyDevicesNotifier::removeDevice(const QString& ip, const std::optional<QString>& fingerprint)
{
    const auto it = state().devices.constFind(ip);
    if (it == state().devices.cend())
        return false;
    const Device listed = *it;
    if (fingerprint && !sameFingerprint(listed.fingerprint, *fingerprint)) {
        m_log.addLine(QStringLiteral("[UDP] Ignored exit announcement from %1 with mismatched fingerprint").arg(ip));
        return false;
    }
    m_lastSeenByIp.remove(ip);
    QMap<QString, Device> devices = state().devices;
    devices.remove(ip);
    QStringList order = m_order;
    order.removeOne(ip);
    publishDevices(std::move(devices), std::move(order));
    clearUrgent(listed.fingerprint);
    m_health.remove(listed.fingerprint);
    return true;
}

std::optional<Device> NearbyDevicesNotifier::deviceByFingerprint(const std::optional<QString>& fingerprint) const
{
    if (!fingerprint || fingerprint->isEmpty())
        return std::nullopt;
    for (const QString& ip : m_order) {
        const Device& d = state().devices[ip];
        if (sameFingerprint(d.fingerprint, *fingerprint))
            return d;
    }
    return std::nullopt;
}

std::optional<qint64> NearbyDevicesNotifier::lastSeen(const Device& device, qint64 at) const
{
    std::optional<qint64> base;
    if (const auto it = m_lastSeenByIp.constFind(device.ip); it != m_lastSeenByIp.cend())
        base = *it;
    const auto h = m_health.constFind(device.fingerprint);
    if (!base && h != m_health.cend())
        base = h->lastSuccess;
    if (h != m_health.cend() && h->seenRecently(at)) {
        const qint64 sighting = *h->latestSighting();
        base = base ? std::max(*base, sighting) : sighting;
    }
    return base;
}

void NearbyDevicesNotifier::markSighting(const QString& fingerprint, PresenceSource source)
{
    if (fingerprint.isEmpty())
        return;
    const qint64 at = now();
    if (!m_lastHealthPruneAt || at - *m_lastHealthPruneAt >= kHealthPruneEveryMs) {
        m_lastHealthPruneAt = at;
        pruneHealth(at);
    }
    DeviceHealth& h = healthFor(fingerprint);
    (source == PresenceSource::udp ? h.lastUdpSeen : h.lastMdnsSeen) = at;
}

void NearbyDevicesNotifier::pruneHealth(qint64 at)
{
    QSet<QString> listed;
    for (const Device& d : state().devices)
        listed.insert(d.fingerprint);
    for (auto it = m_health.begin(); it != m_health.end();) {
        const auto sighting = it->latestSighting();
        if (!listed.contains(it.key()) && (!sighting || at - *sighting > DeviceHealth::kRecentSightingMs))
            it = m_health.erase(it);
        else
            ++it;
    }
}

void NearbyDevicesNotifier::pruneHelloTimes(qint64 at)
{
    // An entry older than the reuse window decides nothing any more.
    for (auto it = m_lastHelloAt.begin(); it != m_lastHelloAt.end();) {
        if (at - *it >= kHelloReuseMs && !m_pendingHello.contains(it.key()))
            it = m_lastHelloAt.erase(it);
        else
            ++it;
    }
}

void NearbyDevicesNotifier::prune()
{
    const qint64 at = now();
    pruneHealth(at);
    if (state().devices.isEmpty())
        return;
    QStringList stale;
    for (const QString& ip : m_order) {
        const auto seen = lastSeen(state().devices[ip], at);
        if (!seen || at - *seen > kStaleMs)
            stale.append(ip);
    }
    if (stale.isEmpty())
        return;
    QMap<QString, Device> devices = state().devices;
    QStringList order = m_order;
    for (const QString& ip : stale) {
        m_lastSeenByIp.remove(ip);
        const QString fingerprint = devices[ip].fingerprint;
        m_health.remove(fingerprint);
        m_urgent.remove(fingerprint);
        devices.remove(ip);
        order.removeOne(ip);
    }
    if (m_urgent.isEmpty())
        cancelUrgentTimer();
    publishDevices(std::move(devices), std::move(order));
}

void NearbyDevicesNotifier::onMdnsLost(const QString& fingerprint, const QString& ip, int port)
{
    std::optional<Device> found = deviceByFingerprint(fingerprint);
    if (!found) {
        for (const QString& listedIp : m_order) {
            const Device& d = state().devices[listedIp];
            if (d.ip == ip && d.port == port) {
                found = d;
                break;
            }
        }
    }
    const QString key = found ? found->fingerprint : fingerprint;
    if (key.isEmpty())
        return;
    if (auto it = m_health.find(key); it != m_health.end())
        it->lastMdnsSeen.reset();
    if (!found)
        return;
    m_urgent.insert(found->fingerprint);
    runHeartbeat();
}

void NearbyDevicesNotifier::clearUrgent(const QString& fingerprint)
{
    m_urgent.remove(fingerprint);
    if (m_urgent.isEmpty())
        cancelUrgentTimer();
}

void NearbyDevicesNotifier::cancelUrgentTimer()
{
    m_urgentTimer.reset();
}

void NearbyDevicesNotifier::armUrgentTimer()
{
    if (m_urgentTimer)
        return;
    bool anyListed = false;
    for (const Device& d : state().devices)
        anyListed = anyListed || m_urgent.contains(d.fingerprint);
    if (!anyListed)
        return;
    m_urgentTimer = std::make_unique<QTimer>();
    m_urgentTimer->setSingleShot(true);
    connect(m_urgentTimer.get(), &QTimer::timeout, this, [this] {
        // Deleting the timer inside its own signal is left to the event loop.
        m_urgentTimer.release()->deleteLater();
        runHeartbeat();
    });
    m_urgentTimer->start(m_options.urgentDelay);
}

void NearbyDevicesNotifier::runHeartbeat()
{
    if (m_heartbeatRunning) {
        armUrgentTimer();
        return;
    }
    m_heartbeatRunning = true;
    m_heartbeatDone = std::make_shared<OneShot<bool>>();
    heartbeatPass(++m_heartbeatGeneration, m_heartbeatDone);
}

QCoro::Task<void> NearbyDevicesNotifier::waitForHeartbeat()
{
    if (!m_heartbeatRunning || !m_heartbeatDone)
        co_return;
    const std::shared_ptr<OneShot<bool>> done = m_heartbeatDone;
    auto waiting = done->wait();
    co_await waiting;
}

QCoro::Task<void> NearbyDevicesNotifier::heartbeatPass(quint64 generation, std::shared_ptr<OneShot<bool>> done)
{
    QPointer<NearbyDevicesNotifier> self(this);
    try {
        auto round = heartbeatRound();
        co_await round;
    } catch (const std::exception& e) {
        if (self)
            qCWarning(lcNearbyDevices) << "Heartbeat failed:" << e.what();
    }
    done->set(true);
    if (!self)
        co_return;
    if (m_heartbeatGeneration == generation)
        m_heartbeatRunning = false;
    armUrgentTimer();
}

bool NearbyDevicesNotifier::isDue(const Device& device, qint64 at) const
{
    const auto h = m_health.constFind(device.fingerprint);
    if (h == m_health.cend())
        return true;
    const auto seen = lastSeen(device, at);
    if (!seen || at - *seen > kStaleMs || !h->lastCheck)
        return true;
    const qint64 every = h->seenRecently(at) ? kDueSightedMs : kDueUnsightedMs;
    return at - *h->lastCheck >= every;
}

QCoro::Task<void> NearbyDevicesNotifier::heartbeatRound()
{
    if (!state().discoverable || state().scanningNow || m_recheckRunning || !m_serverRuns())
        co_return;
    prune();
    if (state().devices.isEmpty())
        co_return;
    const qint64 passTime = now();
    const int cap = kHeartbeatCap;

    QList<Device> taken;
    for (const Device& d : orderedDevices()) {
        if (taken.size() < cap && m_urgent.contains(d.fingerprint))
            taken.append(d);
    }
    for (const Device& d : orderedDevices()) {
        if (taken.size() >= cap)
            break;
        if (!m_urgent.contains(d.fingerprint) && isDue(d, passTime))
            taken.append(d);
    }
    if (taken.isEmpty())
        co_return;

    using Result = std::pair<Device, std::optional<Device>>;
    std::vector<BoundedTaskRunner<Result>::Factory> tasks;
    QPointer<NearbyDevicesNotifier> self(this);
    for (const Device& d : taken) {
        tasks.push_back([self, d, passTime]() -> QCoro::Task<Result> {
            if (!self)
                co_return Result{d, std::nullopt};
            self->healthFor(d.fingerprint).lastCheck = passTime;
            auto checking = self->checkDevice(d);
            std::optional<Device> answer = co_await checking;
            co_return Result{d, std::move(answer)};
        });
    }
    BoundedTaskRunner<Result> runner(cap, std::move(tasks));
    auto running = runner.run([self, &runner](Result result) {
        if (!self || !self->state().discoverable) {
            runner.cancel();
            return;
        }
        self->onHeartbeatResult(result.first, result.first.ip, result.second);
    });
    co_await running;
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::checkDevice(Device device)
{
    if (!state().discoverable)
        co_return std::nullopt;
    qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Checking %1").arg(device.ip);
    QPointer<NearbyDevicesNotifier> self(this);
    auto fetching = m_prober.fetchInfo(device.ip, device.port, false, device.fingerprint);
    auto result = co_await fetching;
    if (!self || !state().discoverable)
        co_return std::nullopt;
    co_return result;
}

void NearbyDevicesNotifier::onHeartbeatResult(const Device& device, const QString& ip,
    const std::optional<Device>& result)
{
    if (result) {
        upsertDevice(*result);
        return;
    }
    DeviceHealth& h = healthFor(device.fingerprint);
    h.failures += 1;
    const int failures = h.failures;
    const qint64 at = now();
    const auto seen = lastSeen(device, at);
    const bool stale = !seen || at - *seen > kStaleMs;
    const int threshold = h.seenRecently(at) ? 2 : 1;
    if (failures < threshold && !stale)
        return;
    // Another device may have taken the address while the probe ran; only the probed one goes.
    const auto listed = state().devices.constFind(ip);
    if (listed == state().devices.cend() || listed->fingerprint != device.fingerprint)
        return;
    m_log.addLine(QStringLiteral("[TCP] Removed %1, %2 after %3 failed heartbeat checks")
                      .arg(listed->alias, ip, QString::number(failures)));
    removeDevice(ip);
}

void NearbyDevicesNotifier::setScanning(bool scanning)
{
    NearbyDevicesState next = state();
    next.scanningNow = scanning;
    setState(std::move(next));
}

void NearbyDevicesNotifier::setSweeping(const QString& localAddress, bool sweeping)
{
    NearbyDevicesState next = state();
    if (sweeping)
        next.runningIps.insert(localAddress);
    else
        next.runningIps.erase(localAddress);
    setState(std::move(next));
}

void NearbyDevicesNotifier::setDiscoverable(bool discoverable)
{
    NearbyDevicesState next = state();
    next.discoverable = discoverable;
    setState(std::move(next));
}

void NearbyDevicesNotifier::reset()
{
    m_lastSeenByIp.clear();
    m_health.clear();
    m_urgent.clear();
    cancelUrgentTimer();
    publishDevices({}, {});
}

void NearbyDevicesNotifier::dispose()
{
    m_heartbeatTimer.stop();
    cancelUrgentTimer();
}

std::optional<Device> NearbyDevicesNotifier::checkCachedDevice(const std::optional<Device>& device,
    const std::optional<QString>& expected)
{
    if (!device || !expected || sameFingerprint(device->fingerprint, *expected))
        return device;
    m_log.addLine(QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from %1: expected %2, got %3")
                      .arg(device->ip, *expected, device->fingerprint));
    return std::nullopt;
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::connectEndpoint(QString ip, int port,
    std::optional<QString> expected, bool force)
{
    if (!state().discoverable)
        co_return std::nullopt;
    const QString key = endpointOf(ip, port);
    QPointer<NearbyDevicesNotifier> self(this);

    if (const auto pending = m_pendingHello.value(key)) {
        co_await *pending->task;
        if (!self)
            co_return std::nullopt;
        const auto it = state().devices.constFind(ip);
        co_return checkCachedDevice(it == state().devices.cend() ? std::nullopt : std::optional<Device>(*it), expected);
    }
    const qint64 at = now();
    if (!force && reusesHello(ip, port, at))
        co_return checkCachedDevice(state().devices.value(ip), expected);

    pruneHelloTimes(at);
    auto pending = std::make_shared<PendingHello>();
    m_pendingHello.insert(key, pending);
    m_lastHelloAt.insert(key, at);
    // The hello holds its record weakly: the record owns the hello's task, and a strong
    // reference back would keep both alive for ever.
    pending->task = [](NearbyDevicesNotifier* owner, std::weak_ptr<PendingHello> record, QString host, int hostPort,
                        std::optional<QString> pin) -> QCoro::Task<void> {
        try {
            auto hello = owner->sendHello(std::move(host), hostPort, std::move(pin));
            std::optional<Device> result = co_await hello;
            if (const auto p = record.lock())
                p->result = std::move(result);
        } catch (const std::exception& e) {
            qCWarning(lcNearbyDevices) << "Hello failed:" << e.what();
        }
    }(this, pending, ip, port, expected);
    co_await *pending->task;
    if (!self)
        co_return std::nullopt;
    if (m_pendingHello.value(key) == pending)
        m_pendingHello.remove(key);
    // A copy: co_return would move it out from under the other waiters.
    std::optional<Device> result = pending->result;
    co_return result;
}

bool NearbyDevicesNotifier::reusesHello(const QString& ip, int port, qint64 at) const
{
    const auto it = state().devices.constFind(ip);
    const auto last = m_lastHelloAt.constFind(endpointOf(ip, port));
    return it != state().devices.cend() && it->port == port && last != m_lastHelloAt.cend()
        && at - *last < kHelloReuseMs;
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::connectAnnouncer(QString ip, int port, QString fingerprint)
{
    if (!state().discoverable)
        co_return std::nullopt;
    // Only a hello that would really be sent spends the budget.
    const bool joins = m_pendingHello.contains(endpointOf(ip, port)) || reusesHello(ip, port, now());
    if (!joins && (!m_announcerHellos.tryAcquire(ip) || !m_allAnnouncerHellos.tryAcquire(kAllAnnouncers))) {
        qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Not answering the announcement from %1").arg(ip);
        co_return std::nullopt;
    }
    auto handshake = connectEndpoint(std::move(ip), port, std::move(fingerprint));
    std::optional<Device> device = co_await handshake;
    co_return device;
}

QCoro::Task<bool> NearbyDevicesNotifier::onExitAnnounce(QString ip, QString fingerprint)
{
    const auto it = state().devices.constFind(ip);
    if (it == state().devices.cend())
        co_return false;
    const Device listed = *it;
    if (!sameFingerprint(listed.fingerprint, fingerprint)) {
        // Logs the mismatch.
        co_return removeDevice(ip, fingerprint);
    }
    if (m_exitChecks.contains(ip))
        co_return false;
    m_exitChecks.insert(ip);
    QPointer<NearbyDevicesNotifier> self(this);
    auto pause = sleepFor(*this, m_options.exitProbeDelay);
    if (!co_await pause)
        co_return false;
    if (!state().discoverable) {
        m_exitChecks.remove(ip);
        co_return false;
    }
    auto probing = m_prober.fetchInfo(listed.ip, listed.port, false, listed.fingerprint);
    const std::optional<Device> answer = co_await probing;
    if (!self)
        co_return false;
    m_exitChecks.remove(ip);
    if (answer && sameFingerprint(answer->fingerprint, listed.fingerprint)) {
        m_log.addLine(QStringLiteral("[UDP] Ignored exit announcement from %1: %2 still answers").arg(ip, listed.alias));
        co_return false;
    }
    // Only the device that was probed leaves; another may have taken the address meanwhile.
    const auto current = state().devices.constFind(ip);
    if (current == state().devices.cend() || current->fingerprint != listed.fingerprint)
        co_return false;
    co_return removeDevice(ip, fingerprint);
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::sendHello(QString ip, int port,
    std::optional<QString> expected)
{
    if (!state().discoverable)
        co_return std::nullopt;
    qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Sending /HELLO to %1").arg(ip);
    QPointer<NearbyDevicesNotifier> self(this);
    auto greeting = m_prober.hello(expected, ip, port);
    auto device = co_await greeting;
    if (!self)
        co_return std::nullopt;
    if (device && state().discoverable) {
        upsertDevice(*device);
        auto refreshing = refreshFavoriteAndWait(*device);
        co_await refreshing;
    }
    co_return device;
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::probeEndpoint(QString ip, int port,
    std::optional<QString> fingerprint)
{
    if (!state().discoverable)
        co_return std::nullopt;
    qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Requesting %1").arg(ip);
    QPointer<NearbyDevicesNotifier> self(this);
    auto fetching = m_prober.fetchInfo(ip, port, false, fingerprint);
    auto device = co_await fetching;
    if (!self)
        co_return std::nullopt;
    if (device && state().discoverable) {
        auto refreshing = refreshFavoriteAndWait(*device);
        co_await refreshing;
    }
    co_return device;
}

QCoro::Task<void> NearbyDevicesNotifier::onInfoAnnounce(QString ip, int port, std::optional<QString> fingerprint)
{
    if (!state().discoverable)
        co_return;
    const auto it = state().devices.constFind(ip);
    if (it != state().devices.cend() && it->port == port
        && (!fingerprint || sameFingerprint(it->fingerprint, *fingerprint)))
        co_return;
    QPointer<NearbyDevicesNotifier> self(this);
    auto probing = probeEndpoint(ip, port, fingerprint);
    auto device = co_await probing;
    if (self && device && state().discoverable)
        upsertDevice(*device);
}

} // namespace couchwave
