/*
 * Keeps two tables: the time each address last gave a verified answer, and a DeviceHealth record
 * per fingerprint (last success, last check, failures, UDP and mDNS sightings). The rules for
 * stale, due and removal combine them, with recent sightings extending a device's life without a
 * probe. Health records of fingerprints that are neither listed nor recently sighted are pruned
 * from time to time by sightings, and on every registry prune.
 */
#include "discovery/nearby_presence.h"

#include <QSet>

namespace couchwave {

void NearbyPresence::recordSuccess(const Device& device, qint64 at)
{
    m_lastSeenByIp[device.ip] = at;
    // operator[] creates the record when absent. A success resets failures to zero.
    DeviceHealth& h = m_health[device.fingerprint];
    h.lastSuccess = at;
    h.lastCheck = at;
    h.failures = 0;
}

void NearbyPresence::recordCheck(const QString& fingerprint, qint64 at)
{
    m_health[fingerprint].lastCheck = at;
}

// Counts one more failure. It removes at the threshold, 2 when seenRecently holds and 1 otherwise,
// or at once when the device is already stale.
NearbyPresence::FailedCheck NearbyPresence::recordFailedCheck(const Device& device, qint64 at)
{
    DeviceHealth& h = m_health[device.fingerprint];
    h.failures += 1;
    const int failures = h.failures;
    // A recently sighted device is given a second chance.
    const int threshold = h.seenRecently(at) ? 2 : 1;
    return {failures, failures >= threshold || isStale(device, at)};
}

void NearbyPresence::recordSighting(const QString& fingerprint, PresenceSource source, qint64 at,
    const QMap<QString, Device>& listed)
{
    // Prunes at most once every 30 s of sightings; the first sighting always prunes.
    if (!m_lastHealthPruneAt || at - *m_lastHealthPruneAt >= kHealthPruneEveryMs) {
        m_lastHealthPruneAt = at;
        pruneHealth(at, listed);
    }
    DeviceHealth& h = m_health[fingerprint];
    (source == PresenceSource::udp ? h.lastUdpSeen : h.lastMdnsSeen) = at;
}

// Only the mDNS sighting is cleared; a UDP sighting still counts. No record is created for an
// unknown fingerprint.
void NearbyPresence::clearMdnsSighting(const QString& fingerprint)
{
    if (auto it = m_health.find(fingerprint); it != m_health.end())
        it->lastMdnsSeen.reset();
}

void NearbyPresence::forget(const QString& ip, const QString& fingerprint)
{
    m_lastSeenByIp.remove(ip);
    m_health.remove(fingerprint);
}

void NearbyPresence::clear()
{
    m_lastSeenByIp.clear();
    m_health.clear();
}

// Keeps every listed fingerprint, and any other whose latest sighting lies within
// kRecentSightingMs.
void NearbyPresence::pruneHealth(qint64 at, const QMap<QString, Device>& listed)
{
    QSet<QString> fingerprints;
    for (const Device& d : listed)
        fingerprints.insert(d.fingerprint);
    for (auto it = m_health.begin(); it != m_health.end();) {
        const auto sighting = it->latestSighting();
        // erase returns the next iterator, so the loop advances only when nothing was erased.
        if (!fingerprints.contains(it.key()) && (!sighting || at - *sighting > DeviceHealth::kRecentSightingMs))
            it = m_health.erase(it);
        else
            ++it;
    }
}

// Starts from the address's last verified answer, or else the fingerprint's last success. A recent
// sighting can raise it. Example: an answer at 100000 and a recent mDNS sighting at 150000 give
// 150000.
std::optional<qint64> NearbyPresence::lastSeen(const Device& device, qint64 at) const
{
    std::optional<qint64> base;
    if (const auto it = m_lastSeenByIp.constFind(device.ip); it != m_lastSeenByIp.cend())
        base = *it;
    const auto h = m_health.constFind(device.fingerprint);
    if (!base && h != m_health.cend())
        base = h->lastSuccess;
    // latestSighting is dereferenced only when seenRecently holds.
    if (h != m_health.cend() && h->seenRecently(at)) {
        const qint64 sighting = *h->latestSighting();
        base = base ? std::max(*base, sighting) : sighting;
    }
    return base;
}

bool NearbyPresence::isStale(const Device& device, qint64 at) const
{
    const auto seen = lastSeen(device, at);
    // A device with no time at all is stale, as is one unseen for more than 10 minutes.
    return !seen || at - *seen > kStaleMs;
}

bool NearbyPresence::isDue(const Device& device, qint64 at) const
{
    const auto h = m_health.constFind(device.fingerprint);
    // No record, no check yet, or stale always means due.
    if (h == m_health.cend() || !h->lastCheck || isStale(device, at))
        return true;
    // A recently sighted device is checked every 180 s, others every 30 s. Example: unsighted with
    // lastCheck at 0 becomes due at 30000.
    const qint64 every = h->seenRecently(at) ? kDueSightedMs : kDueUnsightedMs;
    return at - *h->lastCheck >= every;
}

std::optional<DeviceHealth> NearbyPresence::health(const QString& fingerprint) const
{
    const auto it = m_health.constFind(fingerprint);
    if (it == m_health.cend())
        return std::nullopt;
    return *it;
}

} // namespace couchwave
