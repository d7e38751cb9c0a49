/*
 * Sorts the nearby devices into the media tab's main and more lists. Only mac, Windows and Linux
 * devices are kept. Each one is matched by fingerprint to a paired record, or else given a
 * synthetic record built from its own advertisement. A device goes to the main list unless its
 * type is hidden, it is a paired device marked hidden, or unpaired devices are hidden; hidden
 * types travel as a mask with one bit per type value.
 */
#include "ui/media_tab_rules.h"

#include <QHash>

#include <algorithm>

namespace couchwave {

FavoriteDevice unpairedEntry(const Device& device)
{
    FavoriteDevice entry;
    // The id comes from the fingerprint, so an unpaired device keeps the same id across scans;
    // fingerprint "abc" gives "unpaired_abc".
    entry.id = QStringLiteral("unpaired_") + device.fingerprint;
    entry.fingerprint = device.fingerprint;
    entry.ip = device.ip;
    entry.port = device.port;
    entry.alias = device.alias;
    entry.deviceType = device.deviceType;
    entry.deviceModel = device.deviceModel;
    entry.allow = Grants{};
    // Local grants stay empty, while the remote grants copy the device's playback, volume and URL
    // permissions and set the last two to true.
    entry.remoteAllow = Grants{device.allow.playback, device.allow.volume, device.allow.openUrl, true, true};
    entry.hideDevice = false;
    return entry;
}

FavoriteDevice thisDeviceEntry(const Device& thisDevice, const QString& label)
{
    FavoriteDevice entry;
    entry.id = QStringLiteral("this_device");
    entry.alias = label;
    entry.fingerprint = thisDevice.fingerprint;
    entry.ip = thisDevice.ip;
    entry.port = thisDevice.port;
    entry.deviceType = thisDevice.deviceType;
    entry.deviceModel = thisDevice.deviceModel;
    entry.allow = Grants{};
    entry.remoteAllow = Grants{};
    return entry;
}

QList<DeviceType> hiddenDeviceTypes(int bits)
{
    QList<DeviceType> hidden;
    for (int i = 0; i <= int(DeviceType::thisDevice); ++i) {
        if (bits & (1 << i))
            hidden.append(DeviceType(i));
    }
    return hidden;
}

int hiddenDeviceTypeBits(const QList<DeviceType>& types)
{
    int bits = 0;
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
    // This device shows only on a desktop whose own type is controllable, and hiding its type
    // moves it to the more list rather than dropping it.
    lists.showThisDevice = in.isDesktop && isControllableType(in.thisDeviceType);
    const bool thisHidden = hidden.contains(DeviceType::thisDevice);
    lists.thisInMain = lists.showThisDevice && !thisHidden;
    lists.thisInMore = lists.showThisDevice && thisHidden;

    // The later of two records with one fingerprint counts.
    QHash<QString, int> indexOf;
    for (int i = 0; i < in.paired.size(); ++i)
        indexOf.insert(in.paired.at(i).fingerprint, i);

    for (const Device& device : in.nearby) {
        if (!isControllableType(device.deviceType))
            continue;
        DeviceListEntry entry;
        entry.device = device;
        const auto found = indexOf.constFind(device.fingerprint);
        entry.paired = found != indexOf.constEnd();
        if (entry.paired) {
            entry.favorite = in.paired.at(*found);
            // Paired entries sort by their position in the paired list; unpaired entries keep the
            // default key, and the stable sort keeps them in nearby order.
            entry.sortKey = *found;
        } else {
            entry.favorite = unpairedEntry(device);
        }
        const bool shown = !hidden.contains(device.deviceType)
            && (entry.paired ? !entry.favorite.hideDevice : !in.hideUnpaired);
        (shown ? lists.main : lists.more).append(std::move(entry));
    }
    const auto bySortKey = [](const DeviceListEntry& a, const DeviceListEntry& b) { return a.sortKey < b.sortKey; };
    std::stable_sort(lists.main.begin(), lists.main.end(), bySortKey);
    std::stable_sort(lists.more.begin(), lists.more.end(), bySortKey);
    return lists;
}

} // namespace couchwave
