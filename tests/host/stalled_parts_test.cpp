#include "host_fixture.h"

#include "media_action_error.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <csignal>
#include <functional>
#include <vector>

namespace couchwave {
namespace {

using test::busRoundTrip;
using test::DesktopHarness;
using test::TestPlayer;
using test::waitUntil;

const QString kNoPlayer = QString::fromLatin1(MprisPlayers::kNoPlayer);
const QString kPlayerSilent = QString::fromLatin1(MprisPlayers::kNoAnswer);
const QString kServerSilent = QString::fromLatin1(PulseOutput::kNoAnswer);

// Two players on the private session: the keys act on `target` (it changed last); `other`
// plays too. Whatever a case stops is resumed when it ends.
class Stalls : public test::HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // As the host program hands it over: the helper follows the players the keys do.
        nowPlaying->setExtraArguments([this] { return players->recentPlayers(); });
        ASSERT_TRUE(other.start());
        ASSERT_TRUE(target.start());
        other.setTrack(QStringLiteral("Other song"), QStringLiteral("B"));
        target.setTrack(QStringLiteral("Target song"), QStringLiteral("A"));
        other.setPlaybackStatus(QStringLiteral("Playing"));
        target.setPlaybackStatus(QStringLiteral("Playing"));
        ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), other.busName()));
        ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), target.busName()));
        // The helper's first reading names the target before anything stops.
        ASSERT_TRUE(waitUntil([&] { return statePlayer() == bundleOf(target); }, 10'000))
            << QJsonDocument::fromVariant(state()).toJson().toStdString();
    }

    void TearDown() override
    {
        for (const qint64 pid : stopped)
            ::kill(pid_t(pid), SIGCONT);
    }

public:
    void stopProcess(qint64 pid)
    {
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        stopped.push_back(pid);
    }

protected:

    static QString bundleOf(const TestPlayer& player)
    {
        return QStringLiteral("couchwave-test-") + player.busName().section(QLatin1Char('.'), -1);
    }

    QVariantMap state() { return test::runTask(handler->getMediaState()); }
    QString statePlayer() { return state().value(QStringLiteral("nowPlayingBundleId")).toString(); }

    TestPlayer other{QStringLiteral("other")};
    TestPlayer target{QStringLiteral("target")};
    std::vector<qint64> stopped;
};

struct StallCase
{
    const char* name;
    // Stops or ends a part; run right after the first key of the burst went out.
    void (*stall)(Stalls& fixture, TestPlayer& target, TestPlayer& other);
    const char* method;
    int burst;
    qint64 boundMs;
    // The answers allowed: true, or an error with one of these reasons.
    bool mayPerform;
    std::vector<QString> reasons;
};

class StalledPart : public Stalls, public ::testing::WithParamInterface<StallCase>
{
};

void stopSoundServer(Stalls& fixture, TestPlayer&, TestPlayer&);
void stopOtherPlayer(Stalls& fixture, TestPlayer&, TestPlayer& other);
void quitTarget(Stalls& fixture, TestPlayer& target, TestPlayer&);

// Each answer comes within its bound with a reason the user can act on, and afterwards the
// state names the player that the next key reaches.
TEST_P(StalledPart, AnswersInTimeAndTheStateNamesThePlayerTheKeysActOn)
{
    const StallCase& row = GetParam();
    std::vector<QCoro::Task<ChannelResult>> keys;
    std::vector<QElapsedTimer> started(size_t(row.burst));
    for (int i = 0; i < row.burst; ++i) {
        started[size_t(i)].start();
        keys.push_back(handler->handle(QString::fromLatin1(row.method), {}));
        if (i == 0)
            row.stall(*this, target, other);
    }
    for (int i = 0; i < row.burst; ++i) {
        const ChannelResult answer = test::runTask(std::move(keys[size_t(i)]));
        const qint64 tookMs = started[size_t(i)].elapsed();
        EXPECT_LE(tookMs, row.boundMs) << "key " << i;
        if (answer == ChannelResult::value(true)) {
            EXPECT_TRUE(row.mayPerform) << "key " << i;
            continue;
        }
        ASSERT_TRUE(answer.isError()) << "key " << i;
        EXPECT_EQ(answer.errorCode(), QString::fromLatin1(MediaActionError::kCode));
        EXPECT_NE(std::find(row.reasons.cbegin(), row.reasons.cend(), answer.errorMessage()), row.reasons.cend())
            << "key " << i << ": " << answer.errorMessage().toStdString();
    }

    QElapsedTimer reading;
    reading.start();
    const QString named = statePlayer();
    EXPECT_LE(reading.elapsed(), 1'000);
    TestPlayer& expected = named == bundleOf(other) ? other : target;
    ASSERT_EQ(named, bundleOf(expected));
    const int before = expected.callCount(QStringLiteral("Next"));
    EXPECT_EQ(call(QStringLiteral("mediaNext")), ChannelResult::value(true));
    EXPECT_EQ(expected.callCount(QStringLiteral("Next")), before + 1);
}

void stopSoundServer(Stalls& fixture, TestPlayer&, TestPlayer&)
{
    fixture.stopProcess(DesktopHarness::instance().pulsePid());
}

void stopOtherPlayer(Stalls& fixture, TestPlayer&, TestPlayer& other)
{
    fixture.stopProcess(other.pid());
}

void quitTarget(Stalls&, TestPlayer& target, TestPlayer&)
{
    target.stop();
}

// The limits: a sound server call 0.7 s, a key to a live player well under the 1.5 s a
// silent player is given; slack for a loaded machine.
INSTANTIATE_TEST_SUITE_P(Rows, StalledPart,
    ::testing::Values(
        StallCase{"SoundServerStoppedVolume", &stopSoundServer, "mediaVolumeUp", 1, 1'000, false, {kServerSilent}},
        StallCase{"SoundServerStoppedMute", &stopSoundServer, "mediaMute", 1, 1'000, false, {kServerSilent}},
        StallCase{"SoundServerStoppedPlayPause", &stopSoundServer, "mediaPlayPause", 1, 400, true, {}},
        StallCase{"OtherPlayerStopped", &stopOtherPlayer, "mediaPlayPause", 3, 400, true, {}},
        StallCase{"TargetQuitsDuringBurst", &quitTarget, "mediaNext", 4, 1'600, true, {kNoPlayer, kPlayerSilent}}),
    [](const auto& param) { return std::string(param.param.name); });

// Players that ran before the watcher: the user pauses one in its own window, and the state
// and the next key both mean that one.
TEST_F(Stalls, PlayersStartedBeforeTheWatcherFollowTheUsersChange)
{
    nowPlaying->stop();
    handler.reset();
    nowPlaying = std::make_unique<NowPlayingReader>(NowPlayingReader::defaultHelperPath(), clock);
    players = std::make_unique<MprisPlayers>(DesktopHarness::instance().bus());
    handler = std::make_unique<LinuxChannelHandler>(*players, *output, *nowPlaying, desktop, clock);
    nowPlaying->setExtraArguments([this] { return players->recentPlayers(); });
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus()));
    ASSERT_TRUE(waitUntil([&] { return !players->knownStatus(other.busName()).value_or(QString()).isEmpty(); }));

    other.setPlaybackStatus(QStringLiteral("Paused"));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), other.busName()));
    EXPECT_TRUE(waitUntil([&] {
        const QVariantMap now = state();
        return now.value(QStringLiteral("nowPlayingBundleId")) == bundleOf(other)
            && now.value(QStringLiteral("playbackState")) == QStringLiteral("paused");
    }, 5'000)) << state().value(QStringLiteral("nowPlayingBundleId")).toString().toStdString();

    EXPECT_EQ(call(QStringLiteral("mediaPlayPause")), ChannelResult::value(true));
    EXPECT_EQ(other.playbackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(target.callCount(QStringLiteral("PlayPause")), 0);
}

// A player that quit is not reported as playing once the host has heard it leave, however
// young the last reading is.
TEST_F(Stalls, APlayerThatLeftIsNotReported)
{
    target.stop();
    other.stop();
    ASSERT_TRUE(waitUntil([&] { return !players->mayBePresent(target.busName()) && !players->mayBePresent(other.busName()); }));
    const QVariantMap after = state();
    EXPECT_EQ(after.value(QStringLiteral("playbackState")), QStringLiteral("unknown"));
    EXPECT_FALSE(after.contains(QStringLiteral("nowPlayingBundleId")));
}

// A player without track metadata still tells whether it plays.
TEST_F(Stalls, APlayerWithoutMetadataReportsItsState)
{
    target.stop();
    other.stop();
    TestPlayer bare(QStringLiteral("bare"));
    ASSERT_TRUE(bare.start());
    bare.setPlaybackStatus(QStringLiteral("Playing"));
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus(), bare.busName()));
    EXPECT_TRUE(waitUntil([&] { return state().value(QStringLiteral("playbackState")) == QStringLiteral("playing"); }));
    EXPECT_FALSE(state().contains(QStringLiteral("nowPlayingTitle")));
}

} // namespace
} // namespace couchwave
