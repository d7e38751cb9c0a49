/*
 * Verifies endpoints before the nearby registry lists them. connectEndpoint runs the /hello
 * handshake through sendHello, keeps at most one in flight per ip:port key in m_pendingHello, and
 * reuses the registry's record for kHelloReuseMs after a hello starts. connectAnnouncer puts that
 * handshake behind two rate limiters, one per address and one shared by all. probeEndpoint and
 * onInfoAnnounce use the info request instead, and onExitAnnounce waits, probes again and removes
 * a device only when it no longer answers. Every entry point gives nothing while the registry is
 * not discoverable.
 */
#include "discovery/endpoint_verifier.h"

#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/owned_sleep.h"
#include "discovery/device_prober.h"
#include "discovery/nearby_devices_notifier.h"

#include <QPointer>

namespace couchwave {

namespace {

QString endpointOf(const QString& ip, int port)
{
    return ip + u':' + QString::number(port);
}

// The one key under which all announcers share their budget.
const QString kAllAnnouncers = QStringLiteral("*");

} // namespace

// One /hello handshake in flight; later callers for the endpoint wait for it too.
struct EndpointVerifier::PendingHello
{
    // Optional so the record can be inserted into m_pendingHello before its task exists; every
    // waiter awaits this same task.
    std::optional<QCoro::Task<void>> task;
    // Set by the task when it finishes, provided the record still exists.
    std::optional<Device> result;
};

EndpointVerifier::EndpointVerifier(NearbyDevicesNotifier& registry, DeviceProber& prober, NetworkLogNotifier& log,
    FavoriteDevicesNotifier* favorites, const Clock& clock, std::chrono::milliseconds exitProbeDelay)
    : m_registry(registry)
    , m_prober(prober)
    , m_log(log)
    , m_favorites(favorites)
    , m_clock(clock)
    , m_exitProbeDelay(exitProbeDelay)
    , m_announcerHellos(kAnnouncerHellosPerAddress, clock)
    , m_allAnnouncerHellos(kAnnouncerHellosInAll, clock)
{
}

EndpointVerifier::~EndpointVerifier() = default;

bool EndpointVerifier::isDiscoverable() const
{
    return m_registry.state().discoverable;
}

QCoro::Task<void> EndpointVerifier::refreshFavoriteAndWait(Device device)
{
    // Without a favorites notifier, nothing paired is refreshed.
    if (!m_favorites)
        co_return;
    auto refreshing = m_favorites->refresh(std::move(device));
    co_await refreshing;
}

void EndpointVerifier::pruneHelloTimes(qint64 at)
{
    // An entry older than the reuse window decides nothing any more.
    for (auto it = m_lastHelloAt.begin(); it != m_lastHelloAt.end();) {
        // Example with kHelloReuseMs at 5000: an entry from 10000 is dropped at 15000, unless a
        // hello for that key is still pending.
        if (at - *it >= kHelloReuseMs && !m_pendingHello.contains(it.key()))
            it = m_lastHelloAt.erase(it);
        else
            ++it;
    }
}

std::optional<Device> EndpointVerifier::checkCachedDevice(const std::optional<Device>& device,
    const std::optional<QString>& expected)
{
    // No device, or no expected fingerprint, passes through unchanged; fingerprints are compared
    // with sameFingerprint, not by string equality.
    if (!device || !expected || sameFingerprint(device->fingerprint, *expected))
        return device;
    m_log.addLine(QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from %1: expected %2, got %3")
                      .arg(device->ip, *expected, device->fingerprint));
    return std::nullopt;
}

QCoro::Task<std::optional<Device>> EndpointVerifier::connectEndpoint(QString ip, int port,
    std::optional<QString> expected, bool force)
{
    if (!isDiscoverable())
        co_return std::nullopt;
    const QString key = endpointOf(ip, port);
    QPointer<EndpointVerifier> self(this);

    // A joining caller reads the registry rather than pending->result, because sendHello has
    // already listed any device it believed there.
    if (const auto pending = m_pendingHello.value(key)) {
        co_await *pending->task;
        if (!self)
            co_return std::nullopt;
        const auto& devices = m_registry.state().devices;
        const auto it = devices.constFind(ip);
        co_return checkCachedDevice(it == devices.cend() ? std::nullopt : std::optional<Device>(*it), expected);
    }
    const qint64 at = m_clock.monotonicMs();
    // force skips the reuse, but a pending hello is still joined above.
    if (!force && reusesHello(ip, port, at))
        co_return checkCachedDevice(m_registry.state().devices.value(ip), expected);

    // Pruning happens only when a new hello starts, which keeps the map to recently contacted
    // endpoints.
    pruneHelloTimes(at);
    auto pending = std::make_shared<PendingHello>();
    m_pendingHello.insert(key, pending);
    // The start time is recorded now, so the reuse window counts from when the hello began, not
    // from when it answered.
    m_lastHelloAt.insert(key, at);
    // The hello holds its record weakly: the record owns the hello's task, and a strong
    // reference back would keep both alive for ever.
    pending->task = [](EndpointVerifier* owner, std::weak_ptr<PendingHello> record, QString host, int hostPort,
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
    // The entry is removed only while it is still this record.
    if (m_pendingHello.value(key) == pending)
        m_pendingHello.remove(key);
    // A copy: co_return would move it out from under the other waiters.
    std::optional<Device> result = pending->result;
    co_return result;
}

bool EndpointVerifier::reusesHello(const QString& ip, int port, qint64 at) const
{
    const auto& devices = m_registry.state().devices;
    const auto it = devices.constFind(ip);
    const auto last = m_lastHelloAt.constFind(endpointOf(ip, port));
    // Example: a hello starts at 10000 to a device listed at that ip and port; a call at 14999
    // reuses it, while one at 15000, or with the device listed on another port, sends a new hello.
    return it != devices.cend() && it->port == port && last != m_lastHelloAt.cend() && at - *last < kHelloReuseMs;
}

QCoro::Task<std::optional<Device>> EndpointVerifier::connectAnnouncer(QString ip, int port, QString fingerprint)
{
    if (!isDiscoverable())
        co_return std::nullopt;
    // Only a hello that would really be sent spends the budget.
    const bool joins = m_pendingHello.contains(endpointOf(ip, port)) || reusesHello(ip, port, m_clock.monotonicMs());
    // The shared budget is tried only when the per-address budget allowed the hello; either
    // refusal drops the announcement with a debug line.
    if (!joins && (!m_announcerHellos.tryAcquire(ip) || !m_allAnnouncerHellos.tryAcquire(kAllAnnouncers))) {
        qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Not answering the announcement from %1").arg(ip);
        co_return std::nullopt;
    }
    auto handshake = connectEndpoint(std::move(ip), port, std::move(fingerprint));
    std::optional<Device> device = co_await handshake;
    co_return device;
}

QCoro::Task<bool> EndpointVerifier::onExitAnnounce(QString ip, QString fingerprint)
{
    const auto it = m_registry.state().devices.constFind(ip);
    if (it == m_registry.state().devices.cend())
        co_return false;
    const Device listed = *it;
    if (!sameFingerprint(listed.fingerprint, fingerprint)) {
        // Logs the mismatch.
        co_return m_registry.removeDevice(ip, fingerprint);
    }
    // A second exit announcement for an address whose check is still running is answered false at
    // once.
    if (m_exitChecks.contains(ip))
        co_return false;
    m_exitChecks.insert(ip);
    QPointer<EndpointVerifier> self(this);
    auto pause = sleepFor(*this, m_exitProbeDelay);
    // When the sleep does not complete, the check ends without a probe.
    if (!co_await pause)
        co_return false;
    if (!isDiscoverable()) {
        m_exitChecks.remove(ip);
        co_return false;
    }
    // The probe goes to the listed port and pins the listed fingerprint; the datagram decides
    // neither.
    auto probing = m_prober.fetchInfo(listed.ip, listed.port, false, listed.fingerprint);
    const std::optional<Device> answer = co_await probing;
    if (!self)
        co_return false;
    m_exitChecks.remove(ip);
    // A device that still answers with the same fingerprint means the exit datagram is not
    // believed.
    if (answer && sameFingerprint(answer->fingerprint, listed.fingerprint)) {
        m_log.addLine(QStringLiteral("[UDP] Ignored exit announcement from %1: %2 still answers").arg(ip, listed.alias));
        co_return false;
    }
    // Only the device that was probed leaves; another may have taken the address meanwhile.
    const auto current = m_registry.state().devices.constFind(ip);
    if (current == m_registry.state().devices.cend() || current->fingerprint != listed.fingerprint)
        co_return false;
    co_return m_registry.removeDevice(ip, fingerprint);
}

QCoro::Task<std::optional<Device>> EndpointVerifier::sendHello(QString ip, int port, std::optional<QString> expected)
{
    if (!isDiscoverable())
        co_return std::nullopt;
    qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Sending /HELLO to %1").arg(ip);
    QPointer<EndpointVerifier> self(this);
    auto greeting = m_prober.hello(expected, ip, port);
    auto device = co_await greeting;
    if (!self)
        co_return std::nullopt;
    // Discoverability is checked again, since it may have been turned off while the hello was in
    // flight.
    if (device && isDiscoverable()) {
        m_registry.upsertDevice(*device);
        auto refreshing = refreshFavoriteAndWait(*device);
        co_await refreshing;
    }
    co_return device;
}

QCoro::Task<std::optional<Device>> EndpointVerifier::probeEndpoint(QString ip, int port,
    std::optional<QString> fingerprint)
{
    if (!isDiscoverable())
        co_return std::nullopt;
    qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Requesting %1").arg(ip);
    QPointer<EndpointVerifier> self(this);
    auto fetching = m_prober.fetchInfo(ip, port, false, fingerprint);
    auto device = co_await fetching;
    if (!self)
        co_return std::nullopt;
    // Unlike sendHello, the probe does not list the device; onInfoAnnounce does that after it
    // returns.
    if (device && isDiscoverable()) {
        auto refreshing = refreshFavoriteAndWait(*device);
        co_await refreshing;
    }
    co_return device;
}

QCoro::Task<void> EndpointVerifier::onInfoAnnounce(QString ip, int port, std::optional<QString> fingerprint)
{
    if (!isDiscoverable())
        co_return;
    const auto it = m_registry.state().devices.constFind(ip);
    // A device already listed at that port is not probed again if its fingerprint matches, or if
    // no fingerprint was given.
    if (it != m_registry.state().devices.cend() && it->port == port
        && (!fingerprint || sameFingerprint(it->fingerprint, *fingerprint)))
        co_return;
    QPointer<EndpointVerifier> self(this);
    auto probing = probeEndpoint(ip, port, fingerprint);
    auto device = co_await probing;
    if (self && device && isDiscoverable())
        m_registry.upsertDevice(*device);
}

} // namespace couchwave
