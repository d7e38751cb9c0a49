#include "host_fixture.h"

#include "support/device_core.h"

namespace couchwave {
namespace {

using test::runTask;
using test::TestPlayer;
using test::waitUntil;

// One instance's play-pause, sent over loopback to another whose host is the Linux
// handler, toggles the player of the receiving desktop.
class RemotePlayPause : public test::HostTest
{
};

TEST_F(RemotePlayPause, TogglesThePlayerOfTheReceivingDesktop)
{
    TestPlayer player(QStringLiteral("remote"));
    ASSERT_TRUE(player.start());
    player.setPlaybackStatus(QStringLiteral("Paused"));

    test::DeviceCore desk(QStringLiteral("alpha"), QStringLiteral("Desk"), handler.get());
    test::DeviceCore phone(QStringLiteral("beta"), QStringLiteral("Phone"));

    // The first command pairs (the desk's user approves) and is then carried out.
    runTask(phone.commands.sendMediaAction(MediaAction::playPause, desk.asPeer()));
    EXPECT_EQ(desk.decision.asked.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return player.playbackStatus() == QStringLiteral("Playing"); }, 3000));
    EXPECT_EQ(player.callCount(QStringLiteral("PlayPause")), 1);

    ASSERT_EQ(desk.settledHistory().size(), 1);
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::performed);
    EXPECT_EQ(desk.settledHistory()[0].alias, QStringLiteral("Phone"));
    // The prediction read the paused player, unless the now-playing reading was not ready.
    const auto predicted = desk.settledHistory()[0].playbackState;
    EXPECT_TRUE(!predicted || *predicted == MediaHistoryPlaybackState::playing);
    ASSERT_EQ(phone.settledHistory().size(), 1);
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::performed);

    runTask(phone.commands.sendMediaAction(MediaAction::playPause, desk.asPeer()));
    EXPECT_TRUE(waitUntil([&] { return player.playbackStatus() == QStringLiteral("Paused"); }, 3000));
    EXPECT_EQ(player.callCount(QStringLiteral("PlayPause")), 2);
}

TEST_F(RemotePlayPause, WithNoPlayerTheSenderLearnsOfTheFailure)
{
    test::DeviceCore desk(QStringLiteral("alpha"), QStringLiteral("Desk"), handler.get());
    test::DeviceCore phone(QStringLiteral("beta"), QStringLiteral("Phone"));
    phone.pairWith(desk);
    desk.pairWith(phone);

    try {
        runTask(phone.commands.sendMediaAction(MediaAction::next, desk.asPeer()));
        ADD_FAILURE() << "no failure";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("[500/nativeMediaFailed] mediaNext failed"));
    }
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("nativeMediaFailed"));
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("nativeMediaFailed"));
}

} // namespace
} // namespace couchwave
