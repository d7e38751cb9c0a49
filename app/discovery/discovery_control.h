#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

// The discovery services as the coordinator drives them: settings and server state to
// decide, and the registry's, the multicast service's and the mDNS service's operations
// to run. The app wires it to the state container; tests record the calls.
class DiscoveryControl
{
public:
    virtual ~DiscoveryControl() = default;

    virtual bool discoverable() const = 0;
    virtual std::optional<int> runningServerPort() const = 0;
    virtual bool mdnsScanEnabled() const = 0;
    virtual bool multicastScanEnabled() const = 0;
    virtual bool fullNetScanEnabled() const = 0;
    virtual QString scanIpRange() const = 0;
    virtual int portSetting() const = 0;
    virtual bool isDesktop() const = 0;

    virtual bool scanningNow() const = 0;
    virtual void setScanning(bool scanning) = 0;

    virtual QCoro::Task<void> advertise(int port) = 0;
    virtual QCoro::Task<void> stopAdvertise() = 0;
    virtual QCoro::Task<void> browse() = 0;
    virtual QCoro::Task<void> stopBrowse() = 0;
    // True when a multicast listener runs afterwards.
    virtual QCoro::Task<bool> restartMulticast() = 0;
    // Not waited for by the caller's steps.
    virtual void announce(bool force, bool repeat) = 0;

    virtual QCoro::Task<void> recheckKnown(bool force) = 0;
    virtual QCoro::Task<void> probePaired() = 0;
    // The addresses of paired records, never swept.
    virtual QStringList pairedAddresses() const = 0;
    // The addresses whose /24 subnets the automatic sweep covers.
    virtual QStringList legacyScanAddresses() const = 0;
    virtual QCoro::Task<bool> sweepRange(QStringList excluded, int port, QString range) = 0;
    virtual QCoro::Task<void> sweepSubnet(QStringList excluded, QString localAddress, int port,
        std::optional<int> concurrency) = 0;

    virtual void addNetworkLogLine(const QString& line) = 0;
};

} // namespace couchwave
