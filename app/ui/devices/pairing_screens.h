#pragma once

#include "core/device_records.h"
#include "ui/devices/pairing_dialogs.h"

#include <QCoroTask>

#include <functional>

namespace couchwave {

class FavoriteDevicesNotifier;
class Navigator;
class NearbyDevicesNotifier;

// What the pairing dialogs of the asking side read and act through. Everything must
// outlive the screens.
struct PairingScreensParts
{
    Navigator& navigator;
    NearbyDevicesNotifier& nearby;
    FavoriteDevicesNotifier& favorites;
    // A scan without options, and the refresh button's scan.
    std::function<void()> scan;
    std::function<void()> scanNow;
    // The command client's pairing request, with or without its confirmation step.
    std::function<QCoro::Task<void>(Device device, bool confirm)> requestPairing;
    // An info probe of the address, announcing this device; the verified device or none.
    AddDeviceByAddressModel::Probe probe;
    // The settings' port, the default of a typed address.
    std::function<int()> defaultPort;
};

// The asking side's pairing dialogs: the nearby-device picker (the devices tab's "Add")
// and the dialog that finds a device by its address. Each ends in a pairing request.
class PairingScreens
{
public:
    explicit PairingScreens(PairingScreensParts parts);

    void openPicker();
    void openAddByAddress();

private:
    PairingScreensParts m_parts;
};

} // namespace couchwave
