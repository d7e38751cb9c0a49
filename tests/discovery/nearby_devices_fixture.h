#pragma once

#include "core/network_log_notifier.h"
#include "discovery/nearby_devices_notifier.h"

#include "support/fake_clock.h"
#include "support/fake_prober.h"
#include "support/run_task.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace couchwave::test {

// Device n of the lab: address 10.0.0.n, a fingerprint of its own, the usual port.
inline Device device(int n, const char* alias = nullptr)
{
    Device d;
    d.ip = QStringLiteral("10.0.0.%1").arg(n);
    d.port = 41286;
    d.fingerprint = QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('f'));
    d.alias = alias ? QString::fromLatin1(alias) : QStringLiteral("Device %1").arg(n);
    d.deviceModel = QStringLiteral("Linux");
    d.deviceType = DeviceType::linux;
    return d;
}

inline QStringList ips(const QList<Device>& devices)
{
    QStringList out;
    for (const Device& d : devices)
        out.append(d.ip);
    return out;
}

// A registry over a fake prober and clock, with short urgent and exit-check delays.
class NearbyDevices : public testing::Test
{
protected:
    NearbyDevices()
        : log(clock)
        , registry(prober, log, nullptr, [this] { return serverRuns; }, clock,
              NearbyDevicesNotifier::Options{std::chrono::seconds(15), std::chrono::milliseconds(100),
                  std::chrono::milliseconds(1)})
    {
    }

    // Runs one heartbeat pass to its end.
    void heartbeat()
    {
        registry.runHeartbeat();
        for (int i = 0; i < 400 && registry.isHeartbeatRunning(); ++i)
            runTask(QCoro::sleepFor(std::chrono::milliseconds(2)));
        ASSERT_FALSE(registry.isHeartbeatRunning());
    }

    QStringList logLines() const
    {
        QStringList out;
        for (const LogEntry& e : log.state())
            out.append(e.log);
        return out;
    }

    FakeClock clock;
    FakeProber prober;
    NetworkLogNotifier log;
    bool serverRuns = true;
    NearbyDevicesNotifier registry;
};

} // namespace couchwave::test
