/*
 * Re-verifies one device with its fingerprint expected, relisting it on an answer and removing
 * whatever its address lists otherwise.
 */
#include "discovery/nearby_refresh.h"

#include "discovery/nearby_devices_notifier.h"

namespace couchwave {

QCoro::Task<bool> refreshNearbyDevice(NearbyDevicesNotifier& nearby, Device device)
{
    auto probe = nearby.probeEndpoint(device.ip, device.port, device.fingerprint);
    const std::optional<Device> found = co_await probe;
    if (!found) {
        nearby.removeDevice(device.ip);
        co_return false;
    }
    nearby.upsertDevice(*found);
    co_return true;
}

} // namespace couchwave
