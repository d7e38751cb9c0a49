#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/one_shot.h"
#include "discovery/bounded_task_runner.h"
#include "discovery/device_prober.h"
#include "discovery/discovery_control.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace couchwave {

class NearbyDevicesNotifier;

// The active searches of the nearby-devices registry: the recheck of every listed device,
// the sweeps of a local /24 and of a configured range, and the probes of paired devices at
// their stored addresses. Each run bounds its probes in flight with a BoundedTaskRunner;
// whatever answers is listed through the registry's upsertDevice.
class NearbyScans final : public QObject, public ScanOperations
{
public:
    static constexpr int kDesktopConcurrency = 85;
    static constexpr int kOtherConcurrency = 64;
    static constexpr qint64 kRecheckSpacingMs = 20'000;

    // The registry must outlive the scans; they probe through it.
    explicit NearbyScans(NearbyDevicesNotifier& registry, const Clock& clock,
        bool desktop = true, QObject* parent = nullptr);
    ~NearbyScans() override;

    // Joins a recheck in flight; without `force`, at most one per kRecheckSpacingMs.
    QCoro::Task<void> recheckKnown(bool force = false) override;
    // Probes every listed device at its address with its fingerprint; one that does not
    // answer is dropped at once.
    QCoro::Task<void> recheckAll();
    // .1 to .254 of the local address's /24, without the local address itself, the
    // excluded addresses and the listed ones.
    QCoro::Task<void> sweepSubnet(QStringList excluded, QString localAddress, int port,
        std::optional<int> concurrency = std::nullopt) override;
    // False when the range is not valid or leaves nothing to probe.
    QCoro::Task<bool> sweepRange(QStringList excluded, int port, QString range) override;
    // The first record of each address, unless a device is listed there.
    QCoro::Task<void> probePaired(QList<FavoriteDevice> paired) override;

    // Cancels every subnet sweep; their probes in flight finish unheard.
    void dispose();

    int defaultConcurrency() const { return m_desktop ? kDesktopConcurrency : kOtherConcurrency; }
    bool isRechecking() const { return m_recheckRun != nullptr; }
    bool isSweeping(const QString& localAddress) const { return m_subnetRunners.contains(localAddress); }

private:
    using Runner = BoundedTaskRunner<std::optional<Device>>;

    // Probes each address with the info probe and lists whatever answers, stopping when
    // discovery is turned off.
    QCoro::Task<void> probeAndList(std::shared_ptr<Runner> runner);
    std::shared_ptr<Runner> probeRunner(const QStringList& hosts, int port, int concurrency,
        bool skipListed);

    NearbyDevicesNotifier& m_registry;
    const Clock& m_clock;
    bool m_desktop;
    QHash<QString, std::shared_ptr<Runner>> m_subnetRunners;
    std::shared_ptr<OneShot<bool>> m_recheckRun;
    std::optional<qint64> m_lastRecheckAt;
};

} // namespace couchwave
