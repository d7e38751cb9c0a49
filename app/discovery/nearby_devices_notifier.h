#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/notifier.h"
#include "discovery/device_health.h"
#include "discovery/device_prober.h"
#include "discovery/endpoint_verifier.h"
#include "discovery/nearby_heartbeat.h"
#include "discovery/nearby_presence.h"
#include "discovery/nearby_registry.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcNearbyDevices)

class FavoriteDevicesNotifier;
class NetworkLogNotifier;

// The devices verified on the local network, kept fresh by a heartbeat. A device is listed
// only through upsertDevice, with what a believed answer said. Listed devices keep the
// order in which their address was first listed (the state's map is by address; read
// orderedDevices for the list). The registry keeps the list; its presence (NearbyPresence),
// heartbeat (NearbyHeartbeat) and endpoint verification (EndpointVerifier) are parts of
// their own that it owns and offers through its own operations. All time rules read the
// injected clock.
class NearbyDevicesNotifier final : public Notifier<NearbyDevicesState>, public NearbyRegistry
{
public:
    using Options = NearbyDevicesTimers;

    // `favorites` may be null (nothing paired is refreshed); `serverRuns` tells whether this
    // device's HTTPS server runs, without which no heartbeat pass probes. All must outlive
    // the notifier.
    NearbyDevicesNotifier(DeviceProber& prober, NetworkLogNotifier& log, FavoriteDevicesNotifier* favorites,
        std::function<bool()> serverRuns, const Clock& clock, Options options = {},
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
    void runHeartbeat() { m_heartbeat->run(); }
    void prune();
    void setScanning(bool scanning) override;
    bool isScanning() const override { return state().scanningNow; }
    // Publishes whether the /24 of a local address is being swept (runningIps).
    void setSweeping(const QString& localAddress, bool sweeping);
    void reset();
    void dispose() { m_heartbeat->stop(); }

    bool isDiscoveryEnabled() const override { return state().discoverable; }
    void setDiscoverable(bool discoverable);
    // While the recheck of all listed devices runs, no heartbeat pass starts.
    void setRecheckRunning(bool running) { m_heartbeat->setRecheckRunning(running); }
    bool isHeartbeatRunning() const { return m_heartbeat->isRunning(); }
    // Completes when the heartbeat pass in flight ends (at once when none runs).
    QCoro::Task<void> waitForHeartbeat() { return m_heartbeat->waitForPass(); }
    // The probe by which the heartbeat and the recheck see whether a listed device still answers.
    QCoro::Task<std::optional<Device>> checkDevice(Device device) { return m_heartbeat->checkDevice(std::move(device)); }

    // Endpoint verification; each gives the verified device or none (see EndpointVerifier).
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port,
        std::optional<QString> expectedFingerprint = std::nullopt, bool force = false) override
    {
        return m_verifier->connectEndpoint(std::move(ip), port, std::move(expectedFingerprint), force);
    }
    QCoro::Task<std::optional<Device>> probeEndpoint(QString ip, int port,
        std::optional<QString> fingerprint = std::nullopt)
    {
        return m_verifier->probeEndpoint(std::move(ip), port, std::move(fingerprint));
    }
    QCoro::Task<void> onInfoAnnounce(QString ip, int port, std::optional<QString> fingerprint)
    {
        return m_verifier->onInfoAnnounce(std::move(ip), port, std::move(fingerprint));
    }
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString ip, int port, QString fingerprint) override
    {
        return m_verifier->connectAnnouncer(std::move(ip), port, std::move(fingerprint));
    }
    QCoro::Task<bool> onExitAnnounce(QString ip, QString fingerprint) override
    {
        return m_verifier->onExitAnnounce(std::move(ip), std::move(fingerprint));
    }

    // Inspection, for the screens and tests.
    std::optional<DeviceHealth> health(const QString& fingerprint) const { return m_presence.health(fingerprint); }
    bool isUrgent(const QString& fingerprint) const { return m_heartbeat->isUrgent(fingerprint); }
    bool isUrgentTimerArmed() const { return m_heartbeat->isUrgentTimerArmed(); }
    int heartbeatIntervalMs() const { return m_heartbeat->intervalMs(); }
    // Endpoints with a remembered hello start (pruned, so it cannot grow without bound).
    int helloReuseEntries() const { return m_verifier->helloReuseEntries(); }

private:
    void publishDevices(QMap<QString, Device> devices, QStringList order);
    void refreshFavorite(const Device& device);

    NetworkLogNotifier& m_log;
    FavoriteDevicesNotifier* m_favorites;
    const Clock& m_clock;

    QStringList m_order;
    NearbyPresence m_presence;
    // Declared last, so they go first: both reach back into the registry.
    std::unique_ptr<NearbyHeartbeat> m_heartbeat;
    std::unique_ptr<EndpointVerifier> m_verifier;
};

} // namespace couchwave
