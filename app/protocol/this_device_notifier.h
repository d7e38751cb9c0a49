#pragma once

#include "core/device_records.h"
#include "core/notifier.h"

#include <QList>

#include <functional>

namespace couchwave {

class NetworkStateNotifier;
class SecurityContextNotifier;
class ServerNotifier;
struct DeviceInfo;

// This device as a Device: the first local address (or "-"), the running server's port
// (or -1) and alias (or "-"), this device's fingerprint, type and model, every grant.
Device describeThisDevice(const NetworkState& network, const std::optional<QString>& serverAlias,
    std::optional<int> serverPort, const DeviceInfo& info, const QString& fingerprint);

// This device as others would list it, recomputed whenever one of its sources changes.
class ThisDeviceNotifier final : public Notifier<Device>
{
public:
    using Compute = std::function<Device()>;

    // `compute` reads the sources; each of `sources` tells when to read them again. The
    // sources must outlive the notifier.
    ThisDeviceNotifier(Compute compute, const QList<NotifierBase*>& sources, QObject* parent = nullptr);

    void recompute() { setState(m_compute()); }

private:
    Compute m_compute;
};

} // namespace couchwave
