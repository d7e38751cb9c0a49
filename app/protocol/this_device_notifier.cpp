/*
 * Builds the Device record that describes this device, and keeps a notifier's state current by
 * recomputing it whenever a source notifier reports a change.
 */
#include "protocol/this_device_notifier.h"

#include "core/device_info.h"

namespace couchwave {

Device describeThisDevice(const NetworkState& network, const std::optional<QString>& serverAlias,
    std::optional<int> serverPort, const DeviceInfo& info, const QString& fingerprint)
{
    Device device;
    // With no local address the ip is "-", and with no running server the port is -1.
    device.ip = network.localIps.isEmpty() ? QStringLiteral("-") : network.localIps.first();
    device.port = serverPort.value_or(-1);
    device.fingerprint = fingerprint;
    device.alias = serverAlias.value_or(QStringLiteral("-"));
    device.deviceModel = info.deviceModel;
    device.deviceType = info.deviceType;
    return device;
}

// The base class is seeded by one call to compute(), so the notifier has a state from
// construction; after that, each stateChanged from any source replaces it through recompute.
ThisDeviceNotifier::ThisDeviceNotifier(Compute compute, const QList<NotifierBase*>& sources, QObject* parent)
    : Notifier<Device>(compute(), parent)
    , m_compute(std::move(compute))
{
    for (NotifierBase* source : sources)
        QObject::connect(source, &NotifierBase::stateChanged, this, [this] { recompute(); });
}

} // namespace couchwave
