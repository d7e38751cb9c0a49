/*
 * Keeps the verified nearby devices as a map by address in the published state, plus m_order, the
 * addresses in the order they were first listed. Every listing change copies the map and the
 * order, edits the copies and hands both to publishDevices, so the two are always replaced
 * together. Each change also updates the matching presence records in m_presence and clears the
 * heartbeat's urgent mark for devices that answered or left. The heartbeat and the endpoint
 * verifier are built last, from a reference to this object, and reach back into it through the
 * public operations.
 */
#include "discovery/nearby_devices_notifier.h"

#include "core/detached_task.h"
#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"

namespace couchwave {

// Shared with the heartbeat, whose detached passes log their failures under it.
Q_LOGGING_CATEGORY(lcNearbyDevices, "NearbyDevices")

NearbyDevicesNotifier::NearbyDevicesNotifier(DeviceProber& prober, NetworkLogNotifier& log,
    FavoriteDevicesNotifier* favorites, std::function<bool()> serverRuns, const Clock& clock, Options options,
    QObject* parent)
    : Notifier(NearbyDevicesState{}, parent)
    , m_log(log)
    , m_favorites(favorites)
    , m_clock(clock)
    , m_heartbeat(std::make_unique<NearbyHeartbeat>(*this, m_presence, prober, log, std::move(serverRuns), clock,
          options))
    , m_verifier(std::make_unique<EndpointVerifier>(*this, prober, log, favorites, clock, options.exitProbeDelay))
{
}

NearbyDevicesNotifier::~NearbyDevicesNotifier() = default;

// Looks each address of m_order up in the map. Every address in m_order is a key there, because
// publishDevices replaces both at once; otherwise value() would give a default Device.
QList<Device> NearbyDevicesNotifier::orderedDevices() const
{
    QList<Device> out;
    out.reserve(m_order.size());
    for (const QString& ip : m_order)
        out.append(state().devices.value(ip));
    return out;
}

// The one place the list changes, so the order and the map's keys cannot drift apart.
void NearbyDevicesNotifier::publishDevices(QMap<QString, Device> devices, QStringList order)
{
    // Set before setState, so the order already matches the new map by the time that state is
    // published.
    m_order = std::move(order);
    NearbyDevicesState next = state();
    next.devices = std::move(devices);
    setState(std::move(next));
}

// With no paired list (null), nothing is refreshed.
void NearbyDevicesNotifier::refreshFavorite(const Device& device)
{
    if (!m_favorites)
        return;
    // Not waited for: a failed write is the paired list's to report.
    runDetached(m_favorites->refresh(device), lcNearbyDevices(), QStringLiteral("Refreshing a paired device failed:"));
}

void NearbyDevicesNotifier::upsertDevice(const Device& d)
{
    // Recorded even when nothing about the device changed, so a repeat answer still refreshes its
    // last-seen time and zeroes its failures.
    m_presence.recordSuccess(d, m_clock.monotonicMs());
    m_heartbeat->clearUrgent(d.fingerprint);

    std::optional<Device> listed;
    for (const QString& ip : m_order) {
        const Device& candidate = state().devices[ip];
        if (candidate.fingerprint == d.fingerprint) {
            listed = candidate;
            break;
        }
    }
    // An identical entry means no publish, no paired refresh and no log line.
    if (listed && *listed == d)
        return;

    QMap<QString, Device> devices = state().devices;
    QStringList order = m_order;
    // The old address's last-seen time goes, but the fingerprint's health is kept, since it is the
    // same device.
    if (listed && listed->ip != d.ip) {
        m_presence.forgetAddress(listed->ip);
        devices.remove(listed->ip);
        order.removeOne(listed->ip);
        // When another device already sits at the new address, it is overwritten in place and
        // keeps its position, so the order never holds an address twice.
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
    // "Updated" only when this fingerprint was already listed at this address. A new fingerprint
    // logs "Discovered", even when it replaces another device at the same address.
    m_log.addLine((listed ? QStringLiteral("[TCP] Updated %1, %2") : QStringLiteral("[TCP] Discovered %1, %2"))
                      .arg(d.alias, d.ip));
}

// Returns false when nothing is listed at the address, or when a given fingerprint does not match
// the listed one. Without a fingerprint, whatever is listed at the address goes.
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
    // Both the address's last-seen time and the fingerprint's health are dropped, so a device that
    // comes back starts from a fresh record.
    m_presence.forget(ip, listed.fingerprint);
    QMap<QString, Device> devices = state().devices;
    devices.remove(ip);
    QStringList order = m_order;
    order.removeOne(ip);
    publishDevices(std::move(devices), std::move(order));
    m_heartbeat->clearUrgent(listed.fingerprint);
    return true;
}

// Returns the first match in listing order. An absent or empty fingerprint never matches.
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

void NearbyDevicesNotifier::markSighting(const QString& fingerprint, PresenceSource source)
{
    if (fingerprint.isEmpty())
        return;
    // The current map is passed so that presence can prune the health of unlisted fingerprints
    // from time to time.
    m_presence.recordSighting(fingerprint, source, m_clock.monotonicMs(), state().devices);
}

// Drops every listed device whose presence counts as stale and publishes once for all of them.
void NearbyDevicesNotifier::prune()
{
    const qint64 at = m_clock.monotonicMs();
    // Runs even with an empty list, so the health of fingerprints that are neither listed nor
    // recently sighted is still dropped.
    m_presence.pruneHealth(at, state().devices);
    if (state().devices.isEmpty())
        return;
    // Stale addresses are collected first, and the copies are edited afterwards, so the loop never
    // walks a list it is changing.
    QStringList stale;
    for (const QString& ip : m_order) {
        if (m_presence.isStale(state().devices[ip], at))
            stale.append(ip);
    }
    if (stale.isEmpty())
        return;
    QMap<QString, Device> devices = state().devices;
    QStringList order = m_order;
    for (const QString& ip : stale) {
        const QString fingerprint = devices[ip].fingerprint;
        m_presence.forget(ip, fingerprint);
        m_heartbeat->clearUrgent(fingerprint);
        devices.remove(ip);
        order.removeOne(ip);
    }
    publishDevices(std::move(devices), std::move(order));
}

// Finds the listed device by fingerprint, or else by the lost service's address and port. That
// device's fingerprint, or else the given one, loses its mDNS sighting.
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
    // Only a listed device is made urgent, which starts a heartbeat pass at once or arms the
    // urgent timer.
    m_presence.clearMdnsSighting(key);
    if (found)
        m_heartbeat->markUrgent(found->fingerprint);
}

void NearbyDevicesNotifier::setScanning(bool scanning)
{
    NearbyDevicesState next = state();
    next.scanningNow = scanning;
    setState(std::move(next));
}

// runningIps holds the local addresses whose /24 is being swept. sweepSubnet reads it to refuse a
// second sweep of the same address.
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

// Empties the list along with all presence records and urgent marks.
void NearbyDevicesNotifier::reset()
{
    m_presence.clear();
    m_heartbeat->clearAllUrgent();
    publishDevices({}, {});
}

} // namespace couchwave
