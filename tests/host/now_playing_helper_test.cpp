/*
 * Runs the real now-playing helper as a separate process on the harness session bus and checks the
 * JSON lines it prints. Each line is one object with its keys in a fixed order. Tests cover no
 * player, a playing track, paused and stopped players, a player without a track, prompt printing
 * on change, and choosing among players by the bus names passed after the interval. A last test
 * without a session bus checks the helper's error line and exit code. It also checks how the
 * reader reports that case.
 */
#include "media_state.h"
#include "now_playing_reader.h"

#include "support/desktop_harness.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::DesktopHarness;
using test::TestPlayer;
using test::waitUntil;

class NowPlayingHelper : public ::testing::Test
{
protected:
    // Started once for the whole suite, because every test needs the session bus that the test
    // players and the helper share.
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::SessionBus, &error)) << error.toStdString();
    }

    static QString helperPath()
    {
        return QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/") + QString::fromLatin1(NowPlayingReader::kHelperName);
    }

    // The helper's first line, as it prints it right after its start.
    static QByteArray firstLine(const QStringList& arguments = {QString::fromLatin1(NowPlayingReader::kHelperInterval)})
    {
        QProcess helper;
        helper.start(helperPath(), arguments);
        // The helper is killed right after its first line, so each call sees only the state at
        // start-up.
        waitUntil([&] { return helper.canReadLine(); });
        const QByteArray line = helper.readLine();
        helper.kill();
        helper.waitForFinished();
        return line;
    }
};

TEST_F(NowPlayingHelper, WithoutAPlayerNothingPlays)
{
    // With no player, the bus-derived fields are null and there are no track keys at all.
    EXPECT_EQ(firstLine(), QByteArray(R"({"ok":true,"appName":null,"bundleId":null,"busName":null,"hasNowPlaying":false})" "\n"));
}

TEST_F(NowPlayingHelper, APlayingTrackIsOneLineInItsOrder)
{
    TestPlayer player(QStringLiteral("tunes"), QStringLiteral("Tunes"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Say \"hi\"\nnow"), QStringLiteral("Sängerin"));
    player.setPlaybackStatus(QStringLiteral("Playing"));
    // Compared as text, so the order of keys, the escaping of the quote and newline, and the
    // non-ASCII artist are all fixed.
    EXPECT_EQ(QString::fromUtf8(firstLine()),
        QStringLiteral(R"({"ok":true,"appName":"Tunes","bundleId":"couchwave-test-tunes","busName":"org.mpris.MediaPlayer2.tunes",)"
                       R"("hasNowPlaying":true,)"
                       R"("title":"Say \"hi\"\nnow","artist":"Sängerin","album":null,"playbackRate":1.0,"playbackState":"playing"})"
                       "\n"));
}

TEST_F(NowPlayingHelper, PausedAndStoppedReadAsPaused)
{
    TestPlayer player(QStringLiteral("tunes"), QStringLiteral("Tunes"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Song"), QStringLiteral("Singer"));
    // Both statuses must read as "paused" with rate 0.0; only "Playing" gives a rate of 1.0.
    for (const char* status : {"Paused", "Stopped"}) {
        player.setPlaybackStatus(QString::fromLatin1(status));
        EXPECT_TRUE(firstLine().endsWith(R"("playbackRate":0.0,"playbackState":"paused"})" "\n")) << status;
    }
}

// A player that publishes no track still tells whether it plays; the texts stay empty.
TEST_F(NowPlayingHelper, APlayerWithoutATrackStillTellsItsState)
{
    TestPlayer player(QStringLiteral("idle"), QStringLiteral("Idle Player"));
    ASSERT_TRUE(player.start());
    // `hasNowPlaying` is false, yet the state fields are printed, with null texts.
    EXPECT_EQ(firstLine(),
        QByteArray(R"({"ok":true,"appName":"Idle Player","bundleId":"couchwave-test-idle",)"
                   R"("busName":"org.mpris.MediaPlayer2.idle","hasNowPlaying":false,)"
                   R"("title":null,"artist":null,"album":null,"playbackRate":0.0,"playbackState":"paused"})" "\n"));
    player.setPlaybackStatus(QStringLiteral("Playing"));
    EXPECT_TRUE(firstLine().endsWith(R"("title":null,"artist":null,"album":null,"playbackRate":1.0,"playbackState":"playing"})" "\n"));
}

// A player's change is printed at once, not at the next interval (a minute here).
TEST_F(NowPlayingHelper, AChangeIsPrintedAtOnce)
{
    TestPlayer player(QStringLiteral("tunes"), QStringLiteral("Tunes"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Song"), QStringLiteral("Singer"));
    player.setPlaybackStatus(QStringLiteral("Paused"));
    QProcess helper;
    // A 60 s interval, so a line about "playing" can only come from the change itself, not from a
    // timed print.
    helper.start(helperPath(), {QStringLiteral("60")});
    ASSERT_TRUE(waitUntil([&] { return helper.canReadLine(); }));
    EXPECT_TRUE(helper.readLine().contains(R"("playbackState":"paused")"));

    player.setPlaybackStatus(QStringLiteral("Playing"));
    QByteArray last;
    EXPECT_TRUE(waitUntil([&] {
        // Drains every line that has arrived and keeps the newest, so the check sees the latest
        // state.
        while (helper.canReadLine())
            last = helper.readLine();
        return last.contains(R"("playbackState":"playing")");
    })) << last.toStdString();
    helper.kill();
    helper.waitForFinished();
}

// The host hands over the players that changed last, newest first; the helper reports the
// one the keys act on, also when another one plays.
TEST_F(NowPlayingHelper, ReportsThePlayerThatChangedLastAsTheHostSawIt)
{
    TestPlayer playing(QStringLiteral("playing"));
    TestPlayer paused(QStringLiteral("paused"));
    ASSERT_TRUE(playing.start());
    ASSERT_TRUE(paused.start());
    playing.setTrack(QStringLiteral("One"), QStringLiteral("A"));
    paused.setTrack(QStringLiteral("Two"), QStringLiteral("B"));
    playing.setPlaybackStatus(QStringLiteral("Playing"));
    paused.setPlaybackStatus(QStringLiteral("Paused"));
    // With no bus names given, the helper picks the player that is playing.
    EXPECT_TRUE(firstLine({QStringLiteral("60")}).contains(R"("busName":"org.mpris.MediaPlayer2.playing")"));
    // With names given newest first, the first one wins even though it is paused.
    EXPECT_TRUE(firstLine({QStringLiteral("60"), paused.busName(), playing.busName()})
                    .contains(R"("busName":"org.mpris.MediaPlayer2.paused")"));
}

// Without a session bus the helper says so and ends, and the reader reports nothing playing.
TEST(NowPlayingHelperWithoutABus, SaysSoAndEnds)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points the session bus at a socket that does not exist; the old value is put back at the
    // end.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/couchwave/session_bus_socket");
    QProcess helper;
    helper.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/") + QString::fromLatin1(NowPlayingReader::kHelperName),
        {QString::fromLatin1(NowPlayingReader::kHelperInterval)});
    QSignalSpy ended(&helper, &QProcess::finished);
    // `finished` may fire before the spy exists, so a helper that has already stopped also counts.
    EXPECT_TRUE(ended.wait(10'000) || helper.state() == QProcess::NotRunning);
    // Exit code 1, and a single line with `"ok":false` that names the missing bus.
    EXPECT_EQ(helper.exitCode(), 1);
    EXPECT_EQ(helper.readAllStandardOutput(), QByteArray(R"({"ok":false,"error":"D-Bus session bus not available"})" "\n"));

    SystemClock clock;
    // Uses the real helper path, so the reader meets the same failure.
    NowPlayingReader reader(NowPlayingReader::defaultHelperPath(), clock);
    QSignalSpy readerSawTheEnd(&reader, &NowPlayingReader::helperEnded);
    const std::optional<QVariantMap> reading = test::runTask(reader.currentState());
    // Counts an end seen before the wait as well as one that arrives during it.
    EXPECT_TRUE(readerSawTheEnd.count() == 1 || readerSawTheEnd.wait(10'000));
    EXPECT_FALSE(reader.isRunning());
    // The failed reading, whatever it holds, must still give "unknown".
    EXPECT_EQ(buildMediaState(reading, std::nullopt, QDateTime::currentDateTimeUtc()).value(QStringLiteral("playbackState")),
        QStringLiteral("unknown"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

} // namespace
} // namespace couchwave
