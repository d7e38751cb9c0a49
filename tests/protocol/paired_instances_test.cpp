/*
 * Covers two devices meeting for the first time: the phone's first command makes the desk run its
 * pairing route, the desk's scripted decision approves after editing its record, and then the
 * command is performed. SetUp scripts the decision and the host answers before any test sends
 * anything. Each test checks each side's record, grants, notices, histories and host calls.
 */
#include "support/device_core.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;
using Notice = test::FakePairingSurface::Notice;

// A paused player, so a play/pause is predicted to end in playing.
ChannelResult stateAnswer()
{
    return ChannelResult::value(QVariantMap{{QStringLiteral("ts"), qint64(99)},
        {QStringLiteral("playbackState"), QStringLiteral("paused")}, {QStringLiteral("systemMuted"), false},
        {QStringLiteral("systemVolume"), 0.25}});
}

// Two instances that have never met: the phone's first command asks the desk to pair, the
// desk's user approves (keeping volume to itself), and the command follows.
class PairedInstances : public testing::Test
{
protected:
    void SetUp() override
    {
        // The edit runs on the record the desk stores, so the volume grant is withheld from the
        // phone from the start.
        desk.decision.edit = [](FavoriteDevice& record) { record.allow.volume = false; };
        desk.fakeHost.answer(QStringLiteral("getMediaState"), stateAnswer());
        desk.fakeHost.answer(QStringLiteral("mediaPlayPause"), ChannelResult::value(true));
        desk.fakeHost.answer(QStringLiteral("mediaMute"), ChannelResult::value(true));
    }

    test::DeviceCore desk{QStringLiteral("alpha"), QStringLiteral("Desk")};
    test::DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
};

TEST_F(PairedInstances, TheFirstCommandPairsThroughThePairRouteThenIsPerformedOnBothSides)
{
    // No pairing has been done, so this single command has to pair first.
    runTask(phone.commands.sendMediaAction(MediaAction::playPause, desk.asPeer()));

    // The desk's user was asked once, about the phone.
    ASSERT_EQ(desk.decision.asked.size(), 1);
    EXPECT_EQ(desk.decision.asked[0].candidate.fingerprint, phone.fingerprint());
    EXPECT_EQ(desk.decision.asked[0].candidate.alias, QStringLiteral("Phone"));

    // Each side keeps the other's id for it.
    const std::optional<FavoriteDevice> atPhone = phone.recordOf(desk);
    const std::optional<FavoriteDevice> atDesk = desk.recordOf(phone);
    ASSERT_TRUE(atPhone && atDesk);
    // Each record's pairId is the id the other side gave its own record.
    EXPECT_EQ(atPhone->pairId, atDesk->id);
    EXPECT_EQ(atDesk->pairId, atPhone->id);
    // remoteAllow mirrors the grants the desk kept after its edit.
    EXPECT_FALSE(atPhone->remoteAllow.volume);
    EXPECT_TRUE(atPhone->remoteAllow.playback);
    EXPECT_EQ(phone.surface.notices, (QList<Notice>{{QStringLiteral("Pairing request sent to Desk"), false},
                                         {QStringLiteral("Paired with Desk"), false}}));

    // Then the command itself, predicted from the paused player.
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaPlayPause")), 1);
    ASSERT_EQ(desk.settledHistory().size(), 1);
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::performed);
    EXPECT_EQ(desk.settledHistory()[0].playbackState, MediaHistoryPlaybackState::playing);
    EXPECT_EQ(desk.settledHistory()[0].fingerprint, phone.fingerprint());
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Play command received from Phone"));
    ASSERT_EQ(phone.settledHistory().size(), 1);
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::performed);
    EXPECT_EQ(phone.settledHistory()[0].fingerprint, desk.fingerprint());
}

TEST_F(PairedInstances, TheGrantsTheDeskKeptHoldAfterPairing)
{
    // Pairs without sending any command.
    runTask(phone.commands.requestPairing(desk.asPeer()));
    ASSERT_TRUE(phone.recordOf(desk) && phone.recordOf(desk)->pairId);

    // Mute needs the volume grant the edit removed, so the host is never called and both sides
    // record no-permission.
    EXPECT_THROW(runTask(phone.commands.sendMediaAction(MediaAction::mute, desk.asPeer())), CommandError);
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaMute")), 0);
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("no-permission"));
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("no-permission"));

    const MediaStateResult state = runTask(phone.commands.fetchMediaState(desk.asPeer()));
    ASSERT_TRUE(state.state);
    EXPECT_EQ(state.state->playbackState, MediaPlaybackState::paused);
    // Without the volume grant both optionals come back empty, while the paused state still shows.
    EXPECT_FALSE(state.state->systemMuted);
    EXPECT_FALSE(state.state->systemVolume);
}

TEST_F(PairedInstances, ADeclinedPairingSendsNothing)
{
    // The decline reaches the phone as a notice flagged true, and neither side keeps a record or
    // history.
    desk.decision.answer = test::ScriptedPairingDecision::Answer::decline;
    runTask(phone.commands.sendMediaAction(MediaAction::playPause, desk.asPeer()));
    EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Desk: Pairing request declined"), true}));
    EXPECT_FALSE(phone.recordOf(desk));
    EXPECT_FALSE(desk.recordOf(phone));
    EXPECT_TRUE(phone.settledHistory().isEmpty());
    EXPECT_TRUE(desk.settledHistory().isEmpty());
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaPlayPause")), 0);
}

} // namespace
} // namespace couchwave
