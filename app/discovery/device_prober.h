#pragma once

#include "core/device_records.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace couchwave {

// The two verifying requests the registry sends to an endpoint. Every failure is no
// device; a device comes back only when its answer was believed.
class DeviceProber
{
public:
    virtual ~DeviceProber() = default;

    // GET info; `announce` asks the peer to probe this device back.
    virtual QCoro::Task<std::optional<Device>> fetchInfo(QString ip, int port, bool announce,
        std::optional<QString> expectedFingerprint) = 0;
    // POST hello with this device's own self-description.
    virtual QCoro::Task<std::optional<Device>> hello(std::optional<QString> expectedFingerprint,
        QString ip, int port) = 0;
};

} // namespace couchwave
