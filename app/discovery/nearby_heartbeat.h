#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/one_shot.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

class DeviceProber;
class NearbyDevicesNotifier;
class NearbyPresence;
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

// Re-probes the listed devices of the registry that are urgent or due, a bounded number a
// pass: every interval, and again a little later while urgent ones are left. A device that
// answers is listed again; one whose failed checks count against it is removed.
class NearbyHeartbeat final : public QObject
{
public:
    // Probes per pass on desktop systems (4 elsewhere).
    static constexpr int kCap = 8;

    // The registry, presence, prober and log must outlive the heartbeat; `serverRuns` tells
    // whether this device's HTTPS server runs, without which no pass probes.
    NearbyHeartbeat(NearbyDevicesNotifier& registry, NearbyPresence& presence, DeviceProber& prober,
        NetworkLogNotifier& log, std::function<bool()> serverRuns, const Clock& clock, NearbyDevicesTimers timers);
    ~NearbyHeartbeat() override;

    // Starts a pass at once when none runs; otherwise arms the urgent timer.
    void run();
    bool isRunning() const { return m_running; }
    // Completes when the pass in flight ends (at once when none runs).
    QCoro::Task<void> waitForPass();
    // While the recheck of all listed devices runs, no pass starts.
    void setRecheckRunning(bool running) { m_recheckRunning = running; }
    void stop();

    // An urgent device is probed first, and again after the urgent delay until it answers or goes.
    void markUrgent(const QString& fingerprint);
    void clearUrgent(const QString& fingerprint);
    void clearAllUrgent();
    bool isUrgent(const QString& fingerprint) const { return m_urgent.contains(fingerprint); }
    bool isUrgentTimerArmed() const { return m_urgentTimer != nullptr; }
    int intervalMs() const { return m_timer.interval(); }

    // The info probe of a listed device, expecting its listed fingerprint; none when no
    // longer discoverable by the time it answers.
    QCoro::Task<std::optional<Device>> checkDevice(Device device);

private:
    QCoro::Task<void> pass(quint64 generation, std::shared_ptr<OneShot<bool>> done);
    QCoro::Task<void> round();
    QList<Device> takeDevices(qint64 at) const;
    void onResult(const Device& device, const std::optional<Device>& result);
    void armUrgentTimer();
    void cancelUrgentTimer();

    NearbyDevicesNotifier& m_registry;
    NearbyPresence& m_presence;
    DeviceProber& m_prober;
    NetworkLogNotifier& m_log;
    std::function<bool()> m_serverRuns;
    const Clock& m_clock;
    NearbyDevicesTimers m_timers;

    QSet<QString> m_urgent;
    bool m_recheckRunning = false;
    bool m_running = false;
    // Settles when the pass in flight ends.
    std::shared_ptr<OneShot<bool>> m_done;
    quint64 m_generation = 0;
    QTimer m_timer;
    std::unique_ptr<QTimer> m_urgentTimer;
};

} // namespace couchwave
