/*
 * Checks that the handler's media keys reach MPRIS players started on the test session bus, and
 * which player they pick when several run. TestPlayer records its calls and playback status.
 * busRoundTrip is asserted after status changes, before calls that depend on their order. Shown
 * here: the player whose status changed last is controlled, and a watcher that saw no changes
 * falls back to the playing player. With no player left, a call returns a nativeMediaFailed error.
 */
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

    // Each key returns true; the first play/pause starts the player and the second pauses it.
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(player.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(player.playbackStatus(), QStringLiteral("Paused"));
    EXPECT_EQ(call(QStringLiteral("mediaNext")), ChannelResult::value(true));
    EXPECT_EQ(call(QStringLiteral("mediaPrevious")), ChannelResult::value(true));

    // Each key becomes exactly one MPRIS call on the player.
    EXPECT_EQ(player.callCount(QStringLiteral("PlayPause")), 2);
    EXPECT_EQ(player.callCount(QStringLiteral("Next")), 1);
    EXPECT_EQ(player.callCount(QStringLiteral("Previous")), 1);
}

// Two players, both playing: the keys stay with the one that changed last, so play/pause
// toggles it back, and next and previous follow it.
TEST_F(MediaKeys, ThePlayerWhoseStateChangedLastIsControlled)
{
    TestPlayer first(QStringLiteral("first"));
    TestPlayer second(QStringLiteral("second"));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    first.setPlaybackStatus(QStringLiteral("Playing"));
    second.setPlaybackStatus(QStringLiteral("Playing"));
    // second changed last, so it holds the keys.
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), first.busName()));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), second.busName()));

    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(second.playbackStatus(), QStringLiteral("Paused"));
    // The handler's own pause of second is itself a change, so the next play/pause goes to second
    // again.
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), second.busName()));
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(second.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(call(QStringLiteral("mediaNext")), ChannelResult::value(true));
    EXPECT_EQ(call(QStringLiteral("mediaPrevious")), ChannelResult::value(true));

    // first was never called and is still playing.
    EXPECT_EQ(first.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(first.callCount(QStringLiteral("PlayPause")), 0);
    EXPECT_EQ(first.callCount(QStringLiteral("Next")), 0);
    EXPECT_EQ(second.callCount(QStringLiteral("PlayPause")), 2);
    EXPECT_EQ(second.callCount(QStringLiteral("Next")), 1);
    EXPECT_EQ(second.callCount(QStringLiteral("Previous")), 1);

    // The user pauses the first in its own window: the keys go there now.
    first.setPlaybackStatus(QStringLiteral("Paused"));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), first.busName()));
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    // first's pause is now the latest change, so play/pause resumes first and leaves second's
    // count at 2.
    EXPECT_EQ(first.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(second.callCount(QStringLiteral("PlayPause")), 2);
}

TEST_F(MediaKeys, WithNoChangeSeenThePlayingPlayerIsControlled)
{
    TestPlayer first(QStringLiteral("first"));
    TestPlayer second(QStringLiteral("second"));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    second.setPlaybackStatus(QStringLiteral("Playing"));
    first.setPlaybackStatus(QStringLiteral("Paused"));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), first.busName()));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), second.busName()));
    // A watcher that came later has seen none of that.
    MprisPlayers later(DesktopHarness::instance().bus());
    // A watcher that saw no changes chooses the player that is playing, second.
    EXPECT_EQ(test::runTask(later.choosePlayer()), second.busName());

    // Handed the order of a watcher that saw it, it picks the player that changed last.
    MprisPlayers seeded(DesktopHarness::instance().bus());
    seeded.seedRecent(players->recentPlayers());
    // recentPlayers lists the latest change first: first's pause came after second started
    // playing.
    EXPECT_EQ(players->recentPlayers(), (QStringList{first.busName(), second.busName()}));
    EXPECT_EQ(test::runTask(seeded.choosePlayer()), first.busName());
    EXPECT_EQ(test::runTask(players->choosePlayer()), first.busName());
}

TEST_F(MediaKeys, APlayerThatLeftIsNotCalled)
{
    TestPlayer player(QStringLiteral("gone"));
    ASSERT_TRUE(player.start());
    player.stop();
    // After stop() no player is left to call, and the handler answers with this error instead of a
    // value.
    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")),
        ChannelResult::error(QStringLiteral("nativeMediaFailed"), QStringLiteral("No media player is running")));
}

} // namespace
} // namespace couchwave
