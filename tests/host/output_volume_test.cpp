/*
 * Checks the volume and mute keys against the null sink of the shared desktop harness. Each test
 * starts at 50 % and unmuted. The up and down keys move the volume in sixteenths and stop at 0 %
 * and 100 %, but leave an amplified level alone. Mute toggles, and a volume key clears mute. With
 * no server reachable, the keys throw `MediaActionError` with `PulseOutput::kNoServer`, and no
 * output reading is returned.
 */
#include "host_fixture.h"

#include "media_action_error.h"

namespace couchwave {
namespace {

using test::DesktopHarness;

class OutputVolume : public test::HostTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first so that the harness and the sink exist before they are
        // changed.
        HostTest::SetUp();
        // The sink is shared by all tests, so its mute and volume are reset here instead of being
        // inherited.
        sink().pactl({QStringLiteral("set-sink-mute"), QString::fromLatin1(DesktopHarness::kNullSink), QStringLiteral("0")});
        setVolume(QStringLiteral("50%"));
    }

    static DesktopHarness& sink() { return DesktopHarness::instance(); }
    static void setVolume(const QString& volume)
    {
        sink().pactl({QStringLiteral("set-sink-volume"), QString::fromLatin1(DesktopHarness::kNullSink), volume});
    }
};

TEST_F(OutputVolume, VolumeKeysMoveBySixteenths)
{
    EXPECT_EQ(call(QStringLiteral("mediaVolumeUp")), ChannelResult::value(true));
    // 50 % plus one sixteenth is 56.25 %, which reads as 56.
    EXPECT_EQ(sink().sinkVolumePercent(), 56); // 50 % + 6.25 %
    EXPECT_EQ(call(QStringLiteral("mediaVolumeDown")), ChannelResult::value(true));
    EXPECT_EQ(call(QStringLiteral("mediaVolumeDown")), ChannelResult::value(true));
    // Two sixteenths below 56.25 % is 43.75 %, which reads as 44.
    EXPECT_EQ(sink().sinkVolumePercent(), 44);
}

TEST_F(OutputVolume, VolumeStopsAtSilenceAndAtFull)
{
    setVolume(QStringLiteral("3%"));
    // 3 % minus 6.25 % would go below zero, so the volume clamps to 0.
    EXPECT_EQ(call(QStringLiteral("mediaVolumeDown")), ChannelResult::value(true));
    EXPECT_EQ(sink().sinkVolumePercent(), 0);
    setVolume(QStringLiteral("97%"));
    EXPECT_EQ(call(QStringLiteral("mediaVolumeUp")), ChannelResult::value(true));
    EXPECT_EQ(sink().sinkVolumePercent(), 100);
    // An amplified output is not pulled back by a volume-up key.
    setVolume(QStringLiteral("150%"));
    EXPECT_EQ(call(QStringLiteral("mediaVolumeUp")), ChannelResult::value(true));
    // Above 100 % the up key leaves the level at 150 % instead of clamping it down to 100.
    EXPECT_EQ(sink().sinkVolumePercent(), 150);
}

TEST_F(OutputVolume, MuteToggles)
{
    EXPECT_EQ(call(QStringLiteral("mediaMute")), ChannelResult::value(true));
    EXPECT_TRUE(sink().sinkMuted());
    EXPECT_EQ(call(QStringLiteral("mediaMute")), ChannelResult::value(true));
    EXPECT_FALSE(sink().sinkMuted());
}

TEST_F(OutputVolume, VolumeKeysUnmute)
{
    // Each key starts from a muted sink, since the previous pass left it unmuted.
    for (const char* method : {"mediaVolumeUp", "mediaVolumeDown"}) {
        EXPECT_EQ(call(QStringLiteral("mediaMute")), ChannelResult::value(true));
        ASSERT_TRUE(sink().sinkMuted());
        EXPECT_EQ(call(QString::fromLatin1(method)), ChannelResult::value(true));
        EXPECT_FALSE(sink().sinkMuted()) << method;
    }
}

TEST(OutputVolumeWithoutServer, KeysSayThatNoServerIsReachableAndNothingIsRead)
{
    // A server address where nothing listens: the output counts as absent.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/couchwave/native");
    PulseOutput output;
    const QString reason = QString::fromLatin1(PulseOutput::kNoServer);
    // The unary plus turns each captureless lambda into a function pointer, so both share one type
    // in the list.
    for (auto* key : {+[](PulseOutput& o) { return o.stepVolume(+1); }, +[](PulseOutput& o) { return o.toggleMute(); }}) {
        try {
            test::runTask(key(output));
            // Reached only if the key did not throw.
            ADD_FAILURE() << "no failure";
        } catch (const MediaActionError& e) {
            EXPECT_EQ(e.message(), reason);
        }
    }
    // Without a server, no output reading is returned at all rather than a default one.
    EXPECT_FALSE(test::runTask(output.readDefaultOutput()).has_value());
    qputenv("PULSE_SERVER", saved);
}

} // namespace
} // namespace couchwave
