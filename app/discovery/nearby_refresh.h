#pragma once

#include "core/device_records.h"

#include <QCoroTask>

namespace couchwave {

class NearbyDevicesNotifier;

// Probes the device at its address with its fingerprint expected: an answer lists it again
// and gives true; silence drops whatever is listed at that address and gives false.
QCoro::Task<bool> refreshNearbyDevice(NearbyDevicesNotifier& nearby, Device device);

} // namespace couchwave
