#pragma once

#include "core/device_records.h"
#include "discovery/device_health.h"
#include "discovery/nearby_registry.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace couchwave {

// When each listed address was last verified and what is known of each certificate's
// recent life (DeviceHealth), and the rules that read them: when a device is stale, when it
// is due for a check, when failed checks remove it, and which health records are forgotten.
// Times are monotonic milliseconds passed in by the caller.
class NearbyPresence
{
public:
    static constexpr qint64 kStaleMs = 600'000;
    static constexpr qint64 kDueSightedMs = 180'000;
    static constexpr qint64 kDueUnsightedMs = 30'000;
    static constexpr qint64 kHealthPruneEveryMs = 30'000;

    // What one more failed check means for a device.
    struct FailedCheck
    {
        int failures = 0;
        bool removes = false;
    };

    // A verified answer from the device at its address.
    void recordSuccess(const Device& device, qint64 at);
    // A heartbeat check of the fingerprint starts.
    void recordCheck(const QString& fingerprint, qint64 at);
    // A heartbeat check of the device got no answer.
    FailedCheck recordFailedCheck(const Device& device, qint64 at);
    // Sightings of unlisted fingerprints are pruned now and then, so strangers cannot grow the table.
    void recordSighting(const QString& fingerprint, PresenceSource source, qint64 at,
        const QMap<QString, Device>& listed);
    void clearMdnsSighting(const QString& fingerprint);

    void forgetAddress(const QString& ip) { m_lastSeenByIp.remove(ip); }
    void forget(const QString& ip, const QString& fingerprint);
    void clear();
    // Drops the health of fingerprints that are neither listed nor recently sighted.
    void pruneHealth(qint64 at, const QMap<QString, Device>& listed);

    std::optional<qint64> lastSeen(const Device& device, qint64 at) const;
    bool isStale(const Device& device, qint64 at) const;
    bool isDue(const Device& device, qint64 at) const;
    std::optional<DeviceHealth> health(const QString& fingerprint) const;

private:
    QHash<QString, qint64> m_lastSeenByIp;
    QHash<QString, DeviceHealth> m_health;
    std::optional<qint64> m_lastHealthPruneAt;
};

} // namespace couchwave
