#pragma once

#include "core/one_shot.h"
#include "discovery/discovery_control.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <memory>

namespace couchwave {

// Runs the scans and restarts discovery when the network changes: one restart at a time,
// and any number of requests during a pass merge into exactly one more pass.
class DiscoveryCoordinator final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProbePause{750};
    static constexpr int kMaxSubnetConcurrency = 85;
    static constexpr int kTotalSweepConcurrency = 256;

    // `desktop`: the subnets are swept all at once, else one after another.
    explicit DiscoveryCoordinator(DiscoverySources sources, std::chrono::milliseconds probePause = kProbePause,
        bool desktop = true, QObject* parent = nullptr);

    QCoro::Task<void> scan(bool quick = false, bool force = false);
    QCoro::Task<void> scanNow() { return scan(false, true); }
    QCoro::Task<void> quickScan();

    // Completes when the restart run that includes this request ends; a pass that fails
    // with no newer request pending ends the run, and its error reaches every caller.
    QCoro::Task<void> restartServices();
    QCoro::Task<void> restartOnce();
    // The multicast listener alone, after a change of its settings; true when it runs.
    QCoro::Task<bool> restartMulticast();

    // Probes at a time for each of `subnets` swept together.
    static int subnetConcurrency(int subnets);

private:
    // Settles with the run's error, or with a null one when it succeeded.
    using RestartRun = OneShot<std::exception_ptr>;

    QCoro::Task<void> restartLoop(std::shared_ptr<RestartRun> run);
    QCoro::Task<void> scanSteps(bool quick, bool force);
    QCoro::Task<void> sweepSubnets(QStringList excluded, int port);

    DiscoverySources m_sources;
    std::chrono::milliseconds m_probePause;
    bool m_desktop;
    quint64 m_restartRequests = 0;
    std::shared_ptr<RestartRun> m_restartRun;
};

} // namespace couchwave
