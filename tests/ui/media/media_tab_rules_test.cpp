/*
 * Checks how sortMediaDevices splits nearby devices into a main list and a show-more list. Its
 * inputs are the stored paired records, a bit mask of hidden device types, a flag that hides
 * unpaired devices, this device's type and a desktop flag. It also checks what each entry carries,
 * and how this device's own entry is built. The nearby helper makes devices whose alias is the
 * fingerprint in upper case and whose openUrl grant is off. The paired helper makes stored records
 * with a pair id and an optional hide flag.
 */
#include "ui/media/media_tab_rules.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

Device nearby(const char* fingerprint, DeviceType type)
{
    Device d;
    d.fingerprint = QString::fromLatin1(fingerprint);
    d.alias = d.fingerprint.toUpper();
    // The last part of the address is the fingerprint's length.
    d.ip = QStringLiteral("10.0.0.") + QString::number(d.fingerprint.size());
    d.deviceType = type;
    d.allow.openUrl = false;
    return d;
}

FavoriteDevice paired(const char* fingerprint, bool hide = false)
{
    FavoriteDevice f;
    f.fingerprint = QString::fromLatin1(fingerprint);
    // The stored alias differs from the device's upper-case alias, so the tests can tell which one
    // an entry carries.
    f.alias = QStringLiteral("stored ") + f.fingerprint;
    f.pairId = QStringLiteral("p");
    f.hideDevice = hide;
    return f;
}

QStringList fingerprints(const QList<DeviceListEntry>& entries)
{
    QStringList out;
    for (const DeviceListEntry& e : entries)
        out.append(e.device.fingerprint);
    return out;
}

TEST(MediaTabRules, DevicesSortIntoTheMainListAndShowMore)
{
    using T = DeviceType;
    // phone, ios and x do not show up in either expected list in any case below.
    const QList<Device> devices{nearby("u1", T::mac), nearby("p2", T::windows), nearby("phone", T::android),
        nearby("p0", T::linux), nearby("u2", T::linux), nearby("hidden", T::mac), nearby("ios", T::ios),
        nearby("win", T::windows), nearby("x", T::unknown)};
    // "p2" is stored twice: the later place counts. "win" is paired but of a hidden type.
    const QList<FavoriteDevice> records{paired("p2"), paired("p0"), paired("hidden", true), paired("win"), paired("p2")};
    struct Case
    {
        const char* name;
        int hideBits;
        bool hideUnpaired;
        DeviceType thisType;
        bool desktop;
        QStringList main;
        QStringList more;
        bool thisInMain;
        bool thisInMore;
    };
    // A type is hidden when the bit at its enum value is set.
    const int windowsBit = 1 << int(T::windows);
    const int thisBit = 1 << int(T::thisDevice);
    // Traced for "nothing hidden": the paired devices come in the order of their records, with p2
    // placed at its second record after win. Then come u1 and u2, which are unpaired. hidden goes
    // to more because its record asks for that. Hiding windows moves win and p2 to more after
    // hidden, and hiding unpaired moves u1 and u2 there.
    const std::vector<Case> cases{
        {"nothing hidden", 0, false, T::linux, true, {"p0", "win", "p2", "u1", "u2"}, {"hidden"}, true, false},
        {"windows hidden", windowsBit, false, T::linux, true, {"p0", "u1", "u2"}, {"hidden", "win", "p2"}, true, false},
        {"unpaired hidden", 0, true, T::linux, true, {"p0", "win", "p2"}, {"hidden", "u1", "u2"}, true, false},
        {"this device hidden", thisBit, false, T::mac, true, {"p0", "win", "p2", "u1", "u2"}, {"hidden"}, false, true},
        {"no desktop", 0, false, T::linux, false, {"p0", "win", "p2", "u1", "u2"}, {"hidden"}, false, false},
        {"a phone", 0, false, T::android, true, {"p0", "win", "p2", "u1", "u2"}, {"hidden"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaTabLists lists = sortMediaDevices({devices, records, c.hideBits, c.hideUnpaired, c.thisType, c.desktop});
        EXPECT_EQ(fingerprints(lists.main), c.main);
        EXPECT_EQ(fingerprints(lists.more), c.more);
        EXPECT_EQ(lists.thisInMain, c.thisInMain);
        EXPECT_EQ(lists.thisInMore, c.thisInMore);
        // mainCount counts this device as one extra row when it sits in the main list.
        EXPECT_EQ(lists.mainCount(), c.main.size() + (c.thisInMain ? 1 : 0));
    }
}

TEST(MediaTabRules, EntriesCarryTheStoredRecordOrOneMadeForDisplay)
{
    const QList<Device> devices{nearby("u1", DeviceType::mac), nearby("p2", DeviceType::windows)};
    // A single record for p2, with u1 left unpaired.
    const MediaTabLists lists = sortMediaDevices({devices, {paired("p2")}, 0, false, DeviceType::linux, true});
    ASSERT_EQ(lists.main.size(), 2);
    EXPECT_TRUE(lists.main[0].paired);
    EXPECT_EQ(lists.main[0].favorite.alias, QStringLiteral("stored p2"));
    // The only stored record gives p2 sort key 0, ahead of every unpaired entry.
    EXPECT_EQ(lists.main[0].sortKey, 0);
    const DeviceListEntry& unpaired = lists.main[1];
    EXPECT_FALSE(unpaired.paired);
    EXPECT_EQ(unpaired.sortKey, DeviceListEntry::kUnpairedSortKey);
    // An unpaired entry gets an id of "unpaired_" plus the fingerprint, the device's own alias and
    // no pair id.
    EXPECT_EQ(unpaired.favorite.id, QStringLiteral("unpaired_u1"));
    EXPECT_EQ(unpaired.favorite.alias, QStringLiteral("U1"));
    EXPECT_FALSE(unpaired.favorite.pairId);
    // openUrl stays false like the device's own grant, while openFile and fullScreen are granted.
    EXPECT_FALSE(unpaired.favorite.remoteAllow.openUrl);
    EXPECT_TRUE(unpaired.favorite.remoteAllow.openFile);
    EXPECT_TRUE(unpaired.favorite.remoteAllow.fullScreen);

    // This device's entry has a fixed id, takes the given label as its alias, and holds
    // default-constructed grants.
    const FavoriteDevice self = thisDeviceEntry(nearby("me", DeviceType::linux), QStringLiteral("This Device"));
    EXPECT_EQ(self.id, QStringLiteral("this_device"));
    EXPECT_EQ(self.alias, QStringLiteral("This Device"));
    EXPECT_EQ(self.remoteAllow, Grants{});
    // Turning types into bits and back keeps the order windows, then thisDevice.
    EXPECT_EQ(hiddenDeviceTypes(hiddenDeviceTypeBits({DeviceType::windows, DeviceType::thisDevice})),
        (QList<DeviceType>{DeviceType::windows, DeviceType::thisDevice}));
}

} // namespace
} // namespace couchwave
