#pragma once

#include "core/device_records.h"

#include <QList>
#include <QString>

namespace couchwave {

// One row of the media tab: the stored record (or one made for an unpaired device), the
// nearby device, whether it is paired, and its place in the paired list.
struct DeviceListEntry
{
    static constexpr int kUnpairedSortKey = 1 << 20;

    FavoriteDevice favorite;
    Device device;
    bool paired = false;
    int sortKey = kUnpairedSortKey;
};

// The record shown for a nearby device that is not paired; never stored.
FavoriteDevice unpairedEntry(const Device& device);
// The record shown for this device; never stored. `label` is the "This Device" type label.
FavoriteDevice thisDeviceEntry(const Device& thisDevice, const QString& label);

// The device types hidden by the filter, from their bit set (bit i for type i).
QList<DeviceType> hiddenDeviceTypes(int bits);
int hiddenDeviceTypeBits(const QList<DeviceType>& types);

// Whether the media tab sends commands to devices of this type: mac, windows and linux.
bool isControllableType(DeviceType type);

struct MediaTabInputs
{
    QList<Device> nearby;
    QList<FavoriteDevice> paired;
    int hideDeviceTypes = 0;
    bool hideUnpaired = false;
    DeviceType thisDeviceType = DeviceType::linux;
    bool isDesktop = true;
};

struct MediaTabLists
{
    QList<DeviceListEntry> main;
    QList<DeviceListEntry> more;
    bool showThisDevice = false;
    bool thisInMain = false;
    bool thisInMore = false;
    // Rows of the main list, this device's included.
    int mainCount() const { return int(main.size()) + (thisInMain ? 1 : 0); }
};

// The nearby controllable devices in the main list and in "Show more", each sorted by the
// paired list's order, unpaired devices last.
MediaTabLists sortMediaDevices(const MediaTabInputs& inputs);

} // namespace couchwave
