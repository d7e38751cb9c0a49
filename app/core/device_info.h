#pragma once

#include "core/enums.h"
#include "core/state_container.h"

#include <QString>

namespace couchwave {

// What kind of machine this is, as the rest of the application and peers see it.
struct DeviceInfo
{
    DeviceType deviceType = DeviceType::unknown;
    QString deviceModel;

    bool operator==(const DeviceInfo&) const = default;
};

// This platform's raw device information: (linux, "Linux").
DeviceInfo readDeviceRawInfo();

// The computer's name (its host name); "My Device" when that is empty.
QString defaultDeviceName();

// Start-up overrides it with readDeviceRawInfo(); without that, reading fails with
// "deviceRawInfoProvider not initialized".
std::unique_ptr<DeviceInfo> createDeviceRawInfo(StateContainer& container);
inline constexpr Provider<DeviceInfo> deviceRawInfoProvider{"deviceRawInfoProvider", &createDeviceRawInfo};

// This device as the application describes it: always a Linux machine, with the raw
// information's model.
std::unique_ptr<DeviceInfo> createDeviceInfo(StateContainer& container);
inline constexpr Provider<DeviceInfo> deviceInfoProvider{"deviceInfoProvider", &createDeviceInfo};

} // namespace couchwave
