#pragma once

#include "core/device_records.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace couchwave {

// How a device was last sighted without being probed.
enum class PresenceSource { udp, mdns };

// What the discovery services ask of the nearby-devices registry: whether this device is
// discoverable, the handshakes that list a device only when it proves its fingerprint, and
// the sightings. NearbyDevicesNotifier is the registry; tests give their own.
class NearbyRegistry
{
public:
    virtual ~NearbyRegistry() = default;

    virtual bool isDiscoveryEnabled() const = 0;
    virtual std::optional<Device> deviceByFingerprint(const std::optional<QString>& fingerprint) const = 0;
    virtual void markSighting(const QString& fingerprint, PresenceSource source) = 0;
    virtual void onMdnsLost(const QString& fingerprint, const QString& ip, int port) = 0;
    virtual bool isScanning() const = 0;
    virtual void setScanning(bool scanning) = 0;

    // The hello handshake; a device only when it answered with the expected fingerprint.
    virtual QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port,
        std::optional<QString> expectedFingerprint, bool force) = 0;
    // The handshake with a UDP announcer, bounded per address and in all, since the
    // sender's address may be forged.
    virtual QCoro::Task<std::optional<Device>> connectAnnouncer(QString ip, int port, QString fingerprint) = 0;
    // Removes the device listed at `ip` when its fingerprint matches and its endpoint no
    // longer answers with it; true when removed.
    virtual QCoro::Task<bool> onExitAnnounce(QString ip, QString fingerprint) = 0;
};

} // namespace couchwave
