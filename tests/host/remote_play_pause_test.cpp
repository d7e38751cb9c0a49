#include "host_fixture.h"

#include "support/case_name.h"
#include "support/device_core.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <csignal>

namespace couchwave {
namespace {

using test::DesktopHarness;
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

// The warnings of this process, as "category: text".
QStringList g_warnings;

void captureWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
}

struct FailureCase
{
    const char* name;
    MediaAction action;
    // Absent points the desk's sound at a server where nothing listens; stopped stops the
    // desk's server (SIGSTOP) while the command runs.
    enum class Sound { running, absent, stopped } sound;
    const char* reason;
    const char* wire;
};

class RemoteFailure : public test::HostTest, public ::testing::WithParamInterface<FailureCase>
{
};

// The sender is told why, in the host's words, under the code peers already classify; the
// receiver logs the same reason.
TEST_P(RemoteFailure, TheSenderAndTheReceiverLearnWhy)
{
    const FailureCase& c = GetParam();
    const QByteArray savedServer = qgetenv("PULSE_SERVER");
    if (c.sound == FailureCase::Sound::absent)
        qputenv("PULSE_SERVER", "unix:/nonexistent/couchwave/native");
    PulseOutput unreachable;
    LinuxChannelHandler host(*players, unreachable, *nowPlaying, desktop, clock);
    test::DeviceCore desk(QStringLiteral("alpha"), QStringLiteral("Desk"), &host);
    test::DeviceCore phone(QStringLiteral("beta"), QStringLiteral("Phone"));
    phone.pairWith(desk);
    desk.pairWith(phone);

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    std::optional<QString> told;
    const qint64 soundPid = DesktopHarness::instance().pulsePid();
    if (c.sound == FailureCase::Sound::stopped) {
        EXPECT_EQ(::kill(pid_t(soundPid), SIGSTOP), 0);
    }
    QElapsedTimer took;
    took.start();
    try {
        runTask(phone.commands.sendMediaAction(c.action, desk.asPeer()));
    } catch (const CommandError& e) {
        told = e.text();
    }
    // Well within the sender's 10 s, however the desk's parts behave.
    EXPECT_LT(took.elapsed(), 3'000);
    if (c.sound == FailureCase::Sound::stopped)
        ::kill(pid_t(soundPid), SIGCONT);
    qInstallMessageHandler(previous);
    qputenv("PULSE_SERVER", savedServer);

    const QString reason = QString::fromLatin1(c.reason);
    EXPECT_EQ(told, QStringLiteral("[500/nativeMediaFailed] ") + reason);
    EXPECT_TRUE(g_warnings.contains(
        QStringLiteral("MediaController: Media action failed: ") + QString::fromLatin1(c.wire) + QStringLiteral(": ") + reason))
        << g_warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("nativeMediaFailed"));
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("nativeMediaFailed"));
    EXPECT_TRUE(desk.events.state()->text.endsWith(QStringLiteral(" failed: ") + reason)) << desk.events.state()->text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Reasons, RemoteFailure,
    ::testing::Values(
        FailureCase{"noPlayer", MediaAction::next, FailureCase::Sound::running, MprisPlayers::kNoPlayer, "next"},
        FailureCase{"noPlayerToPause", MediaAction::playPause, FailureCase::Sound::running, MprisPlayers::kNoPlayer,
            "play-pause"},
        FailureCase{"noSoundServer", MediaAction::volumeUp, FailureCase::Sound::absent, PulseOutput::kNoServer,
            "volume-up"},
        FailureCase{"noSoundServerToMute", MediaAction::mute, FailureCase::Sound::absent, PulseOutput::kNoServer, "mute"},
        FailureCase{"soundServerStopped", MediaAction::volumeUp, FailureCase::Sound::stopped, PulseOutput::kNoAnswer,
            "volume-up"},
        FailureCase{"soundServerStoppedToMute", MediaAction::mute, FailureCase::Sound::stopped,
            PulseOutput::kNoAnswer, "mute"}),
    test::NamedCase());

// Right after an accepted play/pause, the state another device reads is the new one: the
// player's announcement is followed, not the helper's next reading.
TEST_F(RemotePlayPause, TheStateReadRightAfterAKeyIsTheNewOne)
{
    TestPlayer player(QStringLiteral("remote"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Song"), QStringLiteral("Singer"));
    player.setPlaybackStatus(QStringLiteral("Paused"));

    test::DeviceCore desk(QStringLiteral("alpha"), QStringLiteral("Desk"), handler.get());
    test::DeviceCore phone(QStringLiteral("beta"), QStringLiteral("Phone"));
    phone.pairWith(desk);
    desk.pairWith(phone);
    // The helper runs and has read the paused player.
    ASSERT_TRUE(test::busRoundTrip(DesktopHarness::instance().bus(), player.busName()));
    auto starting = nowPlaying->currentState();
    ASSERT_TRUE(waitUntil([&] { return nowPlaying->cached(NowPlayingReader::kMaxAgeMs).has_value(); }, 10'000));
    std::optional<MediaState> state = runTask(phone.commands.fetchMediaState(desk.asPeer())).state;
    ASSERT_TRUE(state);
    EXPECT_EQ(state->playbackState, MediaPlaybackState::paused);

    for (const MediaPlaybackState expected : {MediaPlaybackState::playing, MediaPlaybackState::paused,
             MediaPlaybackState::playing}) {
        runTask(phone.commands.sendMediaAction(MediaAction::playPause, desk.asPeer()));
        state = runTask(phone.commands.fetchMediaState(desk.asPeer())).state;
        ASSERT_TRUE(state);
        EXPECT_EQ(state->playbackState, expected);
    }
    EXPECT_EQ(player.callCount(QStringLiteral("PlayPause")), 3);
}

} // namespace
} // namespace couchwave
