#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/notifier.h"
#include "core/one_shot.h"
#include "discovery/device_health.h"
#include "discovery/device_prober.h"
#include "discovery/nearby_registry.h"
#include "net/rate_limiter.h"

#include <QCoroTask>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcNearbyDevices)

class FavoriteDevicesNotifier;
class NetworkLogNotifier;

// The heartbeat's timers; tests shorten them.
struct NearbyDevicesTimers
{
    std::chrono::milliseconds heartbeatInterval{15'000};
    std::chrono::milliseconds urgentDelay{2'000};
    // An exit announcement is checked this long after it arrived, so that a device that
    // is really leaving has stopped answering by then.
    std::chrono::milliseconds exitProbeDelay{2'000};
};

// The devices verified on the local network, kept fresh by a heartbeat. A device is listed
// only through upsertDevice, with what a believed answer said. Listed devices keep the
// order in which their address was first listed (the state's map is by address; read
// orderedDevices for the list). Health is kept per certificate fingerprint. All time rules
// read the injected clock.
class NearbyDevicesNotifier final : public Notifier<NearbyDevicesState>, public NearbyRegistry
{
public:
    static constexpr qint64 kStaleMs = 600'000;
    static constexpr qint64 kDueSightedMs = 180'000;
    static constexpr qint64 kDueUnsightedMs = 30'000;
    static constexpr qint64 kHealthPruneEveryMs = 30'000;
    static constexpr qint64 kHelloReuseMs = 5'000;
    // Probes per heartbeat pass on desktop systems (4 elsewhere).
    static constexpr int kHeartbeatCap = 8;
    // Anyone can send an announcement from any source address, so the hellos that answer
    // them are bounded: a few a minute per address and a fixed number a minute in all.
    static constexpr qint64 kAnnouncerHellosPerAddress = 6;
    static constexpr qint64 kAnnouncerHellosInAll = 60;

    using Options = NearbyDevicesTimers;

    // `favorites` may be null (nothing paired is refreshed); `serverRuns` tells whether this
    // device's HTTPS server runs, without which no heartbeat pass probes. All must outlive
    // the notifier.
    NearbyDevicesNotifier(DeviceProber& prober, NetworkLogNotifier& log, FavoriteDevicesNotifier* favorites,
        std::function<bool()> serverRuns, const Clock& clock = SystemClock::instance(), Options options = {},
        QObject* parent = nullptr);
    ~NearbyDevicesNotifier() override;

    // The listed devices in the order their addresses were first listed.
    QList<Device> orderedDevices() const;

    // Registry operations.
    void upsertDevice(const Device& device);
    bool removeDevice(const QString& ip, const std::optional<QString>& fingerprint = std::nullopt);
    std::optional<Device> deviceByFingerprint(const std::optional<QString>& fingerprint) const override;
    void markSighting(const QString& fingerprint, PresenceSource source) override;
    void onMdnsLost(const QString& fingerprint, const QString& ip, int port) override;
    void runHeartbeat();
    void prune();
    void setScanning(bool scanning) override;
    bool isScanning() const override { return state().scanningNow; }
    // Publishes whether the /24 of a local address is being swept (runningIps).
    void setSweeping(const QString& localAddress, bool sweeping);
    void reset();
    void dispose();

    bool isDiscoveryEnabled() const override { return state().discoverable; }
    // The probes the registry sends; the scans send theirs through it too.
    DeviceProber& prober() const { return m_prober; }
    void setDiscoverable(bool discoverable);
    // While the recheck of all listed devices runs, no heartbeat pass starts.
    void setRecheckRunning(bool running) { m_recheckRunning = running; }
    bool isHeartbeatRunning() const { return m_heartbeatRunning; }
    // Completes when the heartbeat pass in flight ends (at once when none runs).
    QCoro::Task<void> waitForHeartbeat();

    // Endpoint verification; each gives the verified device or none.
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port,
        std::optional<QString> expectedFingerprint = std::nullopt, bool force = false) override;
    QCoro::Task<std::optional<Device>> probeEndpoint(QString ip, int port,
        std::optional<QString> fingerprint = std::nullopt);
    // A device announced itself in an info request: probe it back unless it is listed there.
    QCoro::Task<void> onInfoAnnounce(QString ip, int port, std::optional<QString> fingerprint);
    // A UDP announcement of that endpoint: the hello handshake, within the announcers' budget.
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString ip, int port, QString fingerprint) override;
    // A UDP exit announcement from `ip`: the device listed there with that fingerprint is
    // removed only when its listed endpoint no longer answers with its fingerprint, since
    // anyone can send the datagram. True when it was removed.
    QCoro::Task<bool> onExitAnnounce(QString ip, QString fingerprint) override;

    // Inspection, for the screens and tests.
    std::optional<DeviceHealth> health(const QString& fingerprint) const;
    bool isUrgent(const QString& fingerprint) const { return m_urgent.contains(fingerprint); }
    bool isUrgentTimerArmed() const { return m_urgentTimer != nullptr; }
    int heartbeatIntervalMs() const { return m_heartbeatTimer.interval(); }
    // Endpoints with a remembered hello start (pruned, so it cannot grow without bound).
    int helloReuseEntries() const { return int(m_lastHelloAt.size()); }

private:
    struct PendingHello;

    qint64 now() const { return m_clock.monotonicMs(); }
    DeviceHealth& healthFor(const QString& fingerprint);
    std::optional<qint64> lastSeen(const Device& device, qint64 at) const;
    bool isDue(const Device& device, qint64 at) const;
    void pruneHealth(qint64 at);
    void pruneHelloTimes(qint64 at);
    void clearUrgent(const QString& fingerprint);
    void armUrgentTimer();
    void cancelUrgentTimer();
    void publishDevices(QMap<QString, Device> devices, QStringList order);
    void refreshFavorite(const Device& device);
    QCoro::Task<void> refreshFavoriteAndWait(Device device);

    QCoro::Task<void> heartbeatPass(quint64 generation, std::shared_ptr<OneShot<bool>> done);
    QCoro::Task<void> heartbeatRound();
    QCoro::Task<std::optional<Device>> checkDevice(Device device);
    void onHeartbeatResult(const Device& device, const QString& ip, const std::optional<Device>& result);

    bool reusesHello(const QString& ip, int port, qint64 at) const;
    std::optional<Device> checkCachedDevice(const std::optional<Device>& device,
        const std::optional<QString>& expected);
    QCoro::Task<std::optional<Device>> sendHello(QString ip, int port, std::optional<QString> expected);

    DeviceProber& m_prober;
    NetworkLogNotifier& m_log;
    FavoriteDevicesNotifier* m_favorites;
    std::function<bool()> m_serverRuns;
    const Clock& m_clock;
    Options m_options;

    QStringList m_order;
    QHash<QString, std::shared_ptr<PendingHello>> m_pendingHello;
    QHash<QString, qint64> m_lastHelloAt;
    QHash<QString, qint64> m_lastSeenByIp;
    QHash<QString, DeviceHealth> m_health;
    QSet<QString> m_urgent;
    RateLimiter m_announcerHellos;
    RateLimiter m_allAnnouncerHellos;
    // Addresses whose exit announcement is being checked; one check per address at a time.
    QSet<QString> m_exitChecks;
    std::optional<qint64> m_lastHealthPruneAt;
    bool m_recheckRunning = false;
    bool m_heartbeatRunning = false;
    // Settles when the pass in flight ends.
    std::shared_ptr<OneShot<bool>> m_heartbeatDone;
    quint64 m_heartbeatGeneration = 0;
    QTimer m_heartbeatTimer;
    std::unique_ptr<QTimer> m_urgentTimer;
};

} // namespace couchwave
