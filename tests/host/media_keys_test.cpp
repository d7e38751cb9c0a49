#include "host_fixture.h"

namespace couchwave {
namespace {

using test::busRoundTrip;
using test::DesktopHarness;
using test::TestPlayer;
using test::waitUntil;

class MediaKeys : public test::HostTest
{
};

TEST_F(MediaKeys, PlaybackKeysReachThePlayer)
{
    TestPlayer player(QStringLiteral("solo"));
    ASSERT_TRUE(player.start());

    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(player.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(player.playbackStatus(), QStringLiteral("Paused"));
    EXPECT_EQ(call(QStringLiteral("mediaNext")), ChannelResult::value(true));
    EXPECT_EQ(call(QStringLiteral("mediaPrevious")), ChannelResult::value(true));

    EXPECT_EQ(player.callCount(QStringLiteral("PlayPause")), 2);
    EXPECT_EQ(player.callCount(QStringLiteral("Next")), 1);
    EXPECT_EQ(player.callCount(QStringLiteral("Previous")), 1);
}

TEST_F(MediaKeys, ThePlayingPlayerIsControlled)
{
    TestPlayer first(QStringLiteral("first"));
    TestPlayer second(QStringLiteral("second"));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    first.setPlaybackStatus(QStringLiteral("Playing"));
    second.setPlaybackStatus(QStringLiteral("Paused"));

    EXPECT_EQ(call(QStringLiteral("mediaNext")), ChannelResult::value(true));
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(first.callCount(QStringLiteral("Next")), 1);
    EXPECT_EQ(first.callCount(QStringLiteral("PlayPause")), 1);
    EXPECT_EQ(second.callCount(QStringLiteral("Next")), 0);
    EXPECT_EQ(second.callCount(QStringLiteral("PlayPause")), 0);
}

TEST_F(MediaKeys, WithNothingPlayingTheMostRecentlyActivePlayerIsControlled)
{
    TestPlayer first(QStringLiteral("first"));
    TestPlayer second(QStringLiteral("second"));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    // The later of the two changes decides; the name order would pick "first".
    first.setPlaybackStatus(QStringLiteral("Paused"));
    second.setPlaybackStatus(QStringLiteral("Paused"));
    // The status changes have reached the watcher before the key is pressed.
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), first.busName()));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), second.busName()));

    EXPECT_EQ(call(QStringLiteral("mediaPrevious")), ChannelResult::value(true));
    EXPECT_EQ(second.callCount(QStringLiteral("Previous")), 1);
    EXPECT_EQ(first.callCount(QStringLiteral("Previous")), 0);
}

TEST_F(MediaKeys, APlayerThatLeftIsNotCalled)
{
    TestPlayer player(QStringLiteral("gone"));
    ASSERT_TRUE(player.start());
    player.stop();
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(false));
}

} // namespace
} // namespace couchwave
