#pragma once

#include "core/device_records.h"
#include "discovery/device_prober.h"

#include <QCoroTimer>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace couchwave::test {

// Answers the registry's probes from a table: an address answers with its device when the
// port is the device's and the expected fingerprint, if any, is its own; otherwise not at
// all. Each answer waits `delay` first (none at zero), and longer while the gate is shut.
// It notes every call and counts the info probes in flight.
class FakeProber final : public DeviceProber
{
public:
    QHash<QString, Device> answering;
    QStringList infoCalls;
    QStringList helloCalls;
    // The fingerprint each info probe expected, "none" for none.
    QStringList expectations;
    bool answersHello = true;
    bool gateShut = false;
    std::chrono::milliseconds delay{1};
    int inFlight = 0;
    int maxInFlight = 0;

    QCoro::Task<std::optional<Device>> fetchInfo(QString ip, int port, bool, std::optional<QString> expected) override
    {
        infoCalls.append(ip);
        expectations.append(expected.value_or(QStringLiteral("none")));
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        auto reply = answer(ip, port, expected);
        std::optional<Device> device = co_await reply;
        --inFlight;
        co_return device;
    }

    QCoro::Task<std::optional<Device>> hello(std::optional<QString> expected, QString ip, int port) override
    {
        helloCalls.append(ip);
        if (!answersHello)
            co_return std::nullopt;
        auto reply = answer(ip, port, expected);
        co_return co_await reply;
    }

private:
    QCoro::Task<std::optional<Device>> answer(QString ip, int port, std::optional<QString> expected)
    {
        if (delay.count() > 0) {
            auto pause = QCoro::sleepFor(delay);
            co_await pause;
        }
        while (gateShut) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        const auto it = answering.constFind(ip);
        if (it == answering.cend() || it->port != port)
            co_return std::nullopt;
        if (expected && expected->toLower() != it->fingerprint.toLower())
            co_return std::nullopt;
        co_return *it;
    }
};

} // namespace couchwave::test
