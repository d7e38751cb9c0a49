/*
 * Supplies this platform's device information: a fixed Linux description, the host name as the
 * default device name, and the factories behind both device providers.
 */
#include "core/device_info.h"

#include <QSysInfo>

namespace couchwave {

DeviceInfo readDeviceRawInfo()
{
    return DeviceInfo{DeviceType::linux, QStringLiteral("Linux")};
}

QString defaultDeviceName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("My Device") : name;
}

std::unique_ptr<DeviceInfo> createDeviceRawInfo(StateContainer&)
{
    // A read of the raw information before start-up overrides this provider fails with
    // ProviderError.
    throw ProviderError("deviceRawInfoProvider not initialized");
}

std::unique_ptr<DeviceInfo> createDeviceInfo(StateContainer& container)
{
    // Only the model comes from the raw information; the type is set to linux here whatever the
    // raw type says.
    return std::make_unique<DeviceInfo>(
        DeviceInfo{DeviceType::linux, container.read(deviceRawInfoProvider).deviceModel});
}

} // namespace couchwave
