/*
 * Checks the enum name tables. For every MediaAction it tests the name, the wire name, both
 * reverse lookups and the permission group. It also checks the order of values, the indexes that
 * stored settings depend on, the qualified text form, and that name matching is exact.
 */
#include "core/enums.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// One row per action: its enum name, the hyphenated name used on the wire, and the permission
// group that gates it.
struct ActionCase
{
    MediaAction action;
    const char* name;
    const char* wire;
    MediaPermission group;
};

class MediaActionNames : public testing::TestWithParam<ActionCase>
{};

// Both directions are checked, so a table that maps a name to the wrong value fails even when the
// forward lookup looks right.
TEST_P(MediaActionNames, NameWireNameAndGroup)
{
    const ActionCase& c = GetParam();
    EXPECT_EQ(enumName(c.action), c.name);
    EXPECT_EQ(enumFromName<MediaAction>(QString::fromLatin1(c.name)), c.action);
    EXPECT_EQ(wireName(c.action), c.wire);
    EXPECT_EQ(mediaActionFromWireName(QString::fromLatin1(c.wire)), c.action);
    EXPECT_EQ(permissionGroup(c.action), c.group);
}

// In the order of the remote-control panel's buttons.
INSTANTIATE_TEST_SUITE_P(Enums, MediaActionNames, testing::Values(
    ActionCase{MediaAction::previous, "previous", "previous", MediaPermission::playback},
    ActionCase{MediaAction::playPause, "playPause", "play-pause", MediaPermission::playback},
    ActionCase{MediaAction::next, "next", "next", MediaPermission::playback},
    ActionCase{MediaAction::volumeDown, "volumeDown", "volume-down", MediaPermission::volume},
    ActionCase{MediaAction::mute, "mute", "mute", MediaPermission::volume},
    ActionCase{MediaAction::volumeUp, "volumeUp", "volume-up", MediaPermission::volume},
    ActionCase{MediaAction::openUrl, "openUrl", "open-url", MediaPermission::openUrl},
    ActionCase{MediaAction::openFile, "openFile", "open-file", MediaPermission::openFile},
    ActionCase{MediaAction::fullScreen, "fullScreen", "full-screen", MediaPermission::fullScreen}),
    test::NamedCase());

TEST(EnumNamesTable, ValuesFollowTheStoredOrder)
{
    const auto actions = enumValues<MediaAction>();
    // Adding an action changes this count and needs a row in the parameter list above.
    ASSERT_EQ(actions.size(), 9u);
    EXPECT_EQ(actions.front(), MediaAction::previous);
    EXPECT_EQ(actions.back(), MediaAction::fullScreen);
    // The hidden-device-type setting is a bit set over these indexes: 68 = mac + thisDevice.
    EXPECT_EQ(enumIndex(DeviceType::mac), 2);
    EXPECT_EQ(enumIndex(DeviceType::thisDevice), 6);
    // 1 << 2 is 4 and 1 << 6 is 64, and 4 | 64 is 68. Reordering DeviceType would change what an
    // already stored setting means.
    EXPECT_EQ((1 << enumIndex(DeviceType::mac)) | (1 << enumIndex(DeviceType::thisDevice)), 68);
    EXPECT_EQ(enumName(DeviceType::linux), "linux");
    EXPECT_EQ(enumText(HomeTab::about), "HomeTab.about");
    EXPECT_EQ(enumIndex(HomeTab::about), 4);
    EXPECT_EQ(enumText(MediaHistoryDirection::local), "MediaHistoryDirection.local");
}

TEST(EnumNamesTable, NamesCompareExactly)
{
    EXPECT_EQ(enumFromName<DeviceType>(u"thisDevice"), DeviceType::thisDevice);
    // Matching is case-sensitive, and the enum name and the wire name are not interchangeable.
    EXPECT_EQ(enumFromName<DeviceType>(u"Mac"), std::nullopt);
    EXPECT_EQ(enumFromName<MediaAction>(u"play-pause"), std::nullopt);
    EXPECT_EQ(mediaActionFromWireName(u"playPause"), std::nullopt);
}

} // namespace
} // namespace couchwave
