#pragma once

#include "core/state_container.h"
#include "discovery/discovery_control.h"
#include "discovery/mdns_verifier.h"
#include "discovery/multicast_context.h"

namespace couchwave {

class DiscoveryCoordinator;
class MdnsService;
class MulticastService;
class NearbyDevicesNotifier;
class NearbyScans;
class ProbeClient;

// The discovery services' view of the running application: settings, the server's state,
// this device's identity and addresses, the nearby-devices registry and its scans, all read
// from the state container when they are needed, so what they report is always current.
class AppDiscoveryContext final : public MulticastContext, public MdnsContext, public DiscoveryControl
{
public:
    // The container outlives the context (it owns it).
    explicit AppDiscoveryContext(StateContainer& container);

    bool discoverable() const override;
    std::optional<int> runningServerPort() const override;
    int portSetting() const override;
    QString ownFingerprint() const override;

    // For the multicast service.
    std::optional<int> multicastPortSetting() const override;
    QString multicastGroup() const override;
    void markUdpSighting(const QString& fingerprint) override;
    QCoro::Task<void> verifyAnnouncer(QString ip, int port, QString expectedFingerprint) override;
    QCoro::Task<bool> removeAnnouncer(QString ip, QString fingerprint) override;

    // For the mDNS service.
    QString deviceName() const override;
    QStringList localIps() const override;
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port,
        std::optional<QString> expectedFingerprint) override;
    std::optional<Device> deviceByFingerprint(const std::optional<QString>& fingerprint) const override;
    void markMdnsSighting(const QString& fingerprint) override;
    void onMdnsLost(const QString& fingerprint, const QString& ip, int port) override;

    // For the coordinator.
    bool mdnsScanEnabled() const override;
    bool multicastScanEnabled() const override;
    bool fullNetScanEnabled() const override;
    QString scanIpRange() const override;
    bool isDesktop() const override { return true; }
    bool scanningNow() const override;
    void setScanning(bool scanning) override;
    QCoro::Task<void> advertise(int port) override;
    QCoro::Task<void> stopAdvertise() override;
    QCoro::Task<void> browse() override;
    QCoro::Task<void> stopBrowse() override;
    QCoro::Task<bool> restartMulticast() override;
    void announce(bool force, bool repeat) override;
    QCoro::Task<void> recheckKnown(bool force) override;
    QCoro::Task<void> probePaired() override;
    QStringList pairedAddresses() const override;
    QStringList legacyScanAddresses() const override;
    QCoro::Task<bool> sweepRange(QStringList excluded, int port, QString range) override;
    QCoro::Task<void> sweepSubnet(QStringList excluded, QString localAddress, int port,
        std::optional<int> concurrency) override;
    void addNetworkLogLine(const QString& line) override;

private:
    NearbyDevicesNotifier& registry() const;
    NearbyScans& scans() const;
    MulticastService& multicast() const;
    MdnsService& mdns() const;

    StateContainer& m_container;
};

std::unique_ptr<AppDiscoveryContext> createAppDiscoveryContext(StateContainer& container);
inline constexpr Provider<AppDiscoveryContext> discoveryContextProvider{"discoveryContextProvider",
    &createAppDiscoveryContext};

// The discovery services over the context above; the probe client and the registry also
// read the running server's state.
std::unique_ptr<MulticastService> createMulticastService(StateContainer& container);
std::unique_ptr<MdnsService> createMdnsService(StateContainer& container);
std::unique_ptr<NearbyScans> createNearbyScans(StateContainer& container);
std::unique_ptr<DiscoveryCoordinator> createDiscoveryCoordinator(StateContainer& container);
std::unique_ptr<ProbeClient> createProbeClient(StateContainer& container);
std::unique_ptr<NearbyDevicesNotifier> createNearbyDevicesNotifier(StateContainer& container);

// Restarts discovery on every change of this device's addresses, from now on. The
// application's services call it once, as they are made; a failed restart is logged.
void restartDiscoveryOnNetworkChanges(StateContainer& container);

} // namespace couchwave
