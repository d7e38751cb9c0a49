/*
 * Checks how the media-state map is built and served. A table of cases feeds `buildMediaState`
 * with a player reading and an output reading, each of which may be absent, and compares the
 * result against a fixed clock. Fixture tests then drive a real test player and the null sink
 * through the `getMediaState` call. A last test ends the handler and its readers while a request
 * is still pending.
 */
#include "host_fixture.h"

#include "media_state.h"

namespace couchwave {
namespace {

using test::DesktopHarness;
using test::TestPlayer;

// A fixed instant, so the expected "ts" can be computed exactly instead of read from the wall
// clock.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'772'355'907'123, Qt::UTC);

struct MapCase
{
    const char* name;
    // A player reading as the helper prints it; nullopt stands for no reading at all.
    std::optional<QVariantMap> nowPlaying;
    // The output's mute flag and volume; nullopt means no output could be read, so neither system
    // key appears.
    std::optional<PulseOutput::Reading> output;
    // Only the keys the result must hold apart from "ts"; any key beyond these fails the equality
    // check.
    QVariantMap expected; // besides "ts"
};

class MediaStateMap : public ::testing::TestWithParam<MapCase>
{
};

TEST_P(MediaStateMap, Builds)
{
    // The timestamp is added here so that no case has to repeat it.
    QVariantMap expected = GetParam().expected;
    expected.insert(QStringLiteral("ts"), kNow.toMSecsSinceEpoch());
    EXPECT_EQ(buildMediaState(GetParam().nowPlaying, GetParam().output, kNow), expected);
}

// A full helper reading: "ok", "album", "playbackRate" and "hasNowPlaying" must not reach the
// result, while the texts are renamed with a "nowPlaying" prefix.
const QVariantMap kPlaying{
    {"ok", true}, {"appName", "Tunes"}, {"bundleId", "tunes"}, {"hasNowPlaying", true}, {"title", "Song"},
    {"artist", "Singer"}, {"album", "Album"}, {"playbackRate", 1.0}, {"playbackState", "playing"}};

// The cases show the rules. A missing, empty, failed or non-text state gives "unknown". Empty or
// null texts and non-text titles are dropped, but an empty text state is kept as it is. A volume
// of 1.5 is reported as 1.0.
INSTANTIATE_TEST_SUITE_P(Cases, MediaStateMap,
    ::testing::Values(
        MapCase{"NoReading", std::nullopt, std::nullopt, {{"playbackState", "unknown"}}},
        MapCase{"EmptyReading", QVariantMap{}, std::nullopt, {{"playbackState", "unknown"}}},
        MapCase{"Playing", kPlaying, PulseOutput::Reading{false, 0.25},
            {{"playbackState", "playing"}, {"nowPlayingTitle", "Song"}, {"nowPlayingArtist", "Singer"},
                {"nowPlayingApp", "Tunes"}, {"nowPlayingBundleId", "tunes"}, {"systemMuted", false},
                {"systemVolume", 0.25}}},
        MapCase{"NothingPlayingStillNamesTheApp",
            QVariantMap{{"ok", true}, {"appName", "Tunes"}, {"bundleId", "tunes"}, {"hasNowPlaying", false}}, std::nullopt,
            {{"playbackState", "unknown"}, {"nowPlayingApp", "Tunes"}, {"nowPlayingBundleId", "tunes"}}},
        MapCase{"EmptyTextsAreLeftOutButAnEmptyStateIsKept",
            QVariantMap{{"title", ""}, {"artist", QVariant()}, {"playbackState", ""}}, std::nullopt,
            {{"playbackState", ""}}},
        MapCase{"StateThatIsNotText", QVariantMap{{"playbackState", 1}, {"title", 7}}, std::nullopt,
            {{"playbackState", "unknown"}}},
        MapCase{"HelperError", QVariantMap{{"ok", false}, {"error", "D-Bus session bus not available"}}, std::nullopt,
            {{"playbackState", "unknown"}}},
        MapCase{"MutedAtFullVolume", std::nullopt, PulseOutput::Reading{true, 1.0},
            {{"playbackState", "unknown"}, {"systemMuted", true}, {"systemVolume", 1.0}}},
        MapCase{"AmplifiedReadsAsFull", std::nullopt, PulseOutput::Reading{false, 1.5},
            {{"playbackState", "unknown"}, {"systemMuted", false}, {"systemVolume", 1.0}}}),
    [](const ::testing::TestParamInfo<MapCase>& param) { return std::string(param.param.name); });

// Runs against the host fixture, which provides `call`, the handler and the readers used below.
class MediaState : public test::HostTest
{
};

TEST_F(MediaState, ReportsThePlayerAndTheOutput)
{
    TestPlayer player(QStringLiteral("tunes"), QStringLiteral("Tunes"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Song \"one\"\nlive"), QStringLiteral("Singer"));
    player.setPlaybackStatus(QStringLiteral("Playing"));
    auto& sink = DesktopHarness::instance();
    // Sets the shared null sink to 50 % and muted, so the expected values below are 0.5 and true.
    sink.pactl({QStringLiteral("set-sink-volume"), QString::fromLatin1(DesktopHarness::kNullSink), QStringLiteral("50%")});
    sink.pactl({QStringLiteral("set-sink-mute"), QString::fromLatin1(DesktopHarness::kNullSink), QStringLiteral("1")});

    // The helper's first line can take longer than the 0.8 s wait on a busy machine.
    test::runTask(nowPlaying->currentState());
    // Waits until the helper has actually printed the playing state, so the call below is not
    // decided by the reader's short wait.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto reading = nowPlaying->cached(NowPlayingReader::kMaxAgeMs);
        return reading && reading->value(QStringLiteral("playbackState")) == QStringLiteral("playing");
    }));

    // Taken before the call, so a "ts" at or after it shows the time is read per request.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const ChannelResult result = call(QStringLiteral("getMediaState"));
    ASSERT_TRUE(result.isValue());
    const QVariantMap map = result.result().toMap();
    EXPECT_GE(map.value(QStringLiteral("ts")).toLongLong(), before);
    EXPECT_EQ(map.value(QStringLiteral("playbackState")), QStringLiteral("playing"));
    // The quote and newline must survive the helper's JSON line unchanged.
    EXPECT_EQ(map.value(QStringLiteral("nowPlayingTitle")), QStringLiteral("Song \"one\"\nlive"));
    EXPECT_EQ(map.value(QStringLiteral("nowPlayingArtist")), QStringLiteral("Singer"));
    EXPECT_EQ(map.value(QStringLiteral("nowPlayingApp")), QStringLiteral("Tunes"));
    // The bundle id comes from the helper's line for this player, not from the short name passed
    // to the player.
    EXPECT_EQ(map.value(QStringLiteral("nowPlayingBundleId")), QStringLiteral("couchwave-test-tunes"));
    EXPECT_EQ(map.value(QStringLiteral("systemMuted")), QVariant(true));
    EXPECT_EQ(map.value(QStringLiteral("systemVolume")), QVariant(0.5));

    // A paused player reads as paused once the helper has printed again.
    player.setPlaybackStatus(QStringLiteral("Paused"));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto reading = nowPlaying->cached(NowPlayingReader::kMaxAgeMs);
        return reading && reading->value(QStringLiteral("playbackState")) == QStringLiteral("paused");
    }));
    // A second call after the cached reading changed shows that the state is not fixed at the
    // first call.
    EXPECT_EQ(call(QStringLiteral("getMediaState")).result().toMap().value(QStringLiteral("playbackState")),
        QStringLiteral("paused"));
}

TEST_F(MediaState, WithoutAPlayerTheStateIsUnknown)
{
    const QVariantMap map = call(QStringLiteral("getMediaState")).result().toMap();
    EXPECT_EQ(map.value(QStringLiteral("playbackState")), QStringLiteral("unknown"));
    EXPECT_FALSE(map.contains(QStringLiteral("nowPlayingTitle")));
    EXPECT_FALSE(map.contains(QStringLiteral("nowPlayingApp")));
    // The output reading does not depend on a player, so the mute key is still present.
    EXPECT_TRUE(map.contains(QStringLiteral("systemMuted")));
}

TEST_F(MediaState, AReadingThatEndsAfterTheHandlerIsGoneTouchesNothingOfIt)
{
    // The reader is still waiting for its helper's first line when the program ends.
    auto reading = handler->handle(QStringLiteral("getMediaState"), {});
    // The handler and every reader it depends on are destroyed before the pending task is resumed.
    handler.reset();
    nowPlaying.reset();
    output.reset();
    players.reset();
    // The task finishes with an empty map value rather than reading any of the destroyed objects.
    EXPECT_EQ(test::runTask(std::move(reading)), ChannelResult::value(QVariantMap()));
}

} // namespace
} // namespace couchwave
