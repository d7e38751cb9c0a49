/*
 * Builds the media tab's lists from nearby devices and paired records. Each controllable nearby
 * device becomes a DeviceListEntry, matched to its paired record by fingerprint or given a made-up
 * record. The entry is then sent to the main list or to "Show more" according to the type filter
 * and the hide settings. The filter travels as a bit set, bit i for DeviceType i, and the helpers
 * convert it to and from a list.
 */
#include "ui/media/media_tab_rules.h"

#include <QHash>

#include <algorithm>

namespace couchwave {

namespace {

// A record that is shown, never stored: this device grants everything, and the peer's
// grants are `remoteAllow`'s (open file and full screen always granted).
FavoriteDevice shownEntry(const Device& device, QString id, QString alias, const Grants& remoteAllow)
{
    return FavoriteDevice::create(std::move(id), device.fingerprint, device.ip, device.port, std::move(alias),
        device.deviceType, device.deviceModel, true, true, true, remoteAllow.playback, remoteAllow.volume,
        remoteAllow.openUrl);
}

} // namespace

FavoriteDevice unpairedEntry(const Device& device)
{
    // The id is built from the fingerprint, so the same device gets the same id on each refresh.
    return shownEntry(device, QStringLiteral("unpaired_") + device.fingerprint, device.alias, device.allow);
}

FavoriteDevice thisDeviceEntry(const Device& thisDevice, const QString& label)
{
    return shownEntry(thisDevice, QStringLiteral("this_device"), label, Grants{});
}

QList<DeviceType> hiddenDeviceTypes(int bits)
{
    QList<DeviceType> hidden;
    // Only bits 0 through thisDevice are read, and higher bits are ignored. For example, bits 5
    // gives types 0 and 2.
    for (int i = 0; i <= int(DeviceType::thisDevice); ++i) {
        if (bits & (1 << i))
            hidden.append(DeviceType(i));
    }
    return hidden;
}

int hiddenDeviceTypeBits(const QList<DeviceType>& types)
{
    int bits = 0;
    // A repeated type only sets its bit again.
    for (const DeviceType type : types)
        bits |= 1 << int(type);
    return bits;
}

bool isControllableType(DeviceType type)
{
    return type == DeviceType::mac || type == DeviceType::windows || type == DeviceType::linux;
}

MediaTabLists sortMediaDevices(const MediaTabInputs& in)
{
    const QList<DeviceType> hidden = hiddenDeviceTypes(in.hideDeviceTypes);
    MediaTabLists lists;
    // This device is shown only on a desktop of a controllable type. It goes into exactly one
    // list, chosen by the thisDevice filter bit.
    lists.showThisDevice = in.isDesktop && isControllableType(in.thisDeviceType);
    const bool thisHidden = hidden.contains(DeviceType::thisDevice);
    lists.thisInMain = lists.showThisDevice && !thisHidden;
    lists.thisInMore = lists.showThisDevice && thisHidden;

    // The later of two records with one fingerprint counts.
    QHash<QString, int> indexOf;
    for (int i = 0; i < in.paired.size(); ++i)
        indexOf.insert(in.paired.at(i).fingerprint, i);

    for (const Device& device : in.nearby) {
        // Devices that cannot be controlled are left out entirely, not even placed in "Show more".
        if (!isControllableType(device.deviceType))
            continue;
        DeviceListEntry entry;
        entry.device = device;
        const auto found = indexOf.constFind(device.fingerprint);
        entry.paired = found != indexOf.constEnd();
        if (entry.paired) {
            entry.favorite = in.paired.at(*found);
            // Paired entries sort by their index in the paired list. Unpaired entries keep
            // kUnpairedSortKey (1 << 20), which puts them after the paired ones.
            entry.sortKey = *found;
        } else {
            entry.favorite = unpairedEntry(device);
        }
        // Main needs the type not to be hidden and, for a paired device, its record not hidden, or
        // for an unpaired one hideUnpaired off. Everything else goes to "Show more".
        const bool shown = !hidden.contains(device.deviceType)
            && (entry.paired ? !entry.favorite.hideDevice : !in.hideUnpaired);
        (shown ? lists.main : lists.more).append(std::move(entry));
    }
    const auto bySortKey = [](const DeviceListEntry& a, const DeviceListEntry& b) { return a.sortKey < b.sortKey; };
    // Stable, so devices with equal keys, such as all unpaired ones, keep their order from the
    // nearby list.
    std::stable_sort(lists.main.begin(), lists.main.end(), bySortKey);
    std::stable_sort(lists.more.begin(), lists.more.end(), bySortKey);
    return lists;
}

} // namespace couchwave
