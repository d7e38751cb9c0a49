#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "net/rate_limiter.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>
#include <optional>

namespace couchwave {

class DeviceProber;
class FavoriteDevicesNotifier;
class NearbyDevicesNotifier;
class NetworkLogNotifier;

// The verifying requests to one endpoint that end in the registry: the hello handshake
// (one in flight per endpoint, its answer reused for a few seconds), the info probe, and
// the checks that announcements and exit announcements from anyone on the network trigger.
// A device believed is listed through the registry's upsertDevice and refreshed in the
// paired list; nothing is sent while the registry is not discoverable.
class EndpointVerifier final : public QObject
{
public:
    static constexpr qint64 kHelloReuseMs = 5'000;
    // Anyone can send an announcement from any source address, so the hellos that answer
    // them are bounded: a few a minute per address and a fixed number a minute in all.
    static constexpr qint64 kAnnouncerHellosPerAddress = 6;
    static constexpr qint64 kAnnouncerHellosInAll = 60;

    // `favorites` may be null (nothing paired is refreshed). All must outlive the verifier.
    EndpointVerifier(NearbyDevicesNotifier& registry, DeviceProber& prober, NetworkLogNotifier& log,
        FavoriteDevicesNotifier* favorites, const Clock& clock, std::chrono::milliseconds exitProbeDelay);
    ~EndpointVerifier() override;

    // Each gives the verified device or none.
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port,
        std::optional<QString> expectedFingerprint = std::nullopt, bool force = false);
    QCoro::Task<std::optional<Device>> probeEndpoint(QString ip, int port,
        std::optional<QString> fingerprint = std::nullopt);
    // A device announced itself in an info request: probe it back unless it is listed there.
    QCoro::Task<void> onInfoAnnounce(QString ip, int port, std::optional<QString> fingerprint);
    // A UDP announcement of that endpoint: the hello handshake, within the announcers' budget.
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString ip, int port, QString fingerprint);
    // A UDP exit announcement from `ip`: the device listed there with that fingerprint is
    // removed only when its listed endpoint no longer answers with its fingerprint, since
    // anyone can send the datagram. True when it was removed.
    QCoro::Task<bool> onExitAnnounce(QString ip, QString fingerprint);

    // Endpoints with a remembered hello start (pruned, so it cannot grow without bound).
    int helloReuseEntries() const { return int(m_lastHelloAt.size()); }

private:
    struct PendingHello;

    bool isDiscoverable() const;
    bool reusesHello(const QString& ip, int port, qint64 at) const;
    void pruneHelloTimes(qint64 at);
    std::optional<Device> checkCachedDevice(const std::optional<Device>& device,
        const std::optional<QString>& expected);
    QCoro::Task<std::optional<Device>> sendHello(QString ip, int port, std::optional<QString> expected);
    QCoro::Task<void> refreshFavoriteAndWait(Device device);

    NearbyDevicesNotifier& m_registry;
    DeviceProber& m_prober;
    NetworkLogNotifier& m_log;
    FavoriteDevicesNotifier* m_favorites;
    const Clock& m_clock;
    std::chrono::milliseconds m_exitProbeDelay;

    QHash<QString, std::shared_ptr<PendingHello>> m_pendingHello;
    QHash<QString, qint64> m_lastHelloAt;
    RateLimiter m_announcerHellos;
    RateLimiter m_allAnnouncerHellos;
    // Addresses whose exit announcement is being checked; one check per address at a time.
    QSet<QString> m_exitChecks;
};

} // namespace couchwave
