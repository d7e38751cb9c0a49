#include "now_playing_reader.h"

#include "support/desktop_harness.h"
#include "support/qt_printers.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::DesktopHarness;
using test::TestPlayer;
using test::waitUntil;

class NowPlayingHelper : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::SessionBus, &error)) << error.toStdString();
    }

    // The helper's first line, as it prints it right after its start.
    static QByteArray firstLine()
    {
        QProcess helper;
        helper.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/") + QString::fromLatin1(NowPlayingReader::kHelperName),
            {QString::fromLatin1(NowPlayingReader::kHelperInterval)});
        waitUntil([&] { return helper.canReadLine(); });
        const QByteArray line = helper.readLine();
        helper.kill();
        helper.waitForFinished();
        return line;
    }
};

TEST_F(NowPlayingHelper, WithoutAPlayerNothingPlays)
{
    EXPECT_EQ(firstLine(), QByteArray(R"({"ok":true,"appName":null,"bundleId":null,"hasNowPlaying":false})" "\n"));
}

TEST_F(NowPlayingHelper, APlayingTrackIsOneLineInItsOrder)
{
    TestPlayer player(QStringLiteral("tunes"), QStringLiteral("Tunes"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Say \"hi\"\nnow"), QStringLiteral("Sängerin"));
    player.setPlaybackStatus(QStringLiteral("Playing"));
    EXPECT_EQ(QString::fromUtf8(firstLine()),
        QStringLiteral(R"({"ok":true,"appName":"Tunes","bundleId":"couchwave-test-tunes","hasNowPlaying":true,)"
                       R"("title":"Say \"hi\"\nnow","artist":"Sängerin","album":null,"playbackRate":1.0,"playbackState":"playing"})"
                       "\n"));
}

TEST_F(NowPlayingHelper, PausedAndStoppedReadAsPaused)
{
    TestPlayer player(QStringLiteral("tunes"), QStringLiteral("Tunes"));
    ASSERT_TRUE(player.start());
    player.setTrack(QStringLiteral("Song"), QStringLiteral("Singer"));
    for (const char* status : {"Paused", "Stopped"}) {
        player.setPlaybackStatus(QString::fromLatin1(status));
        EXPECT_TRUE(firstLine().endsWith(R"("playbackRate":0.0,"playbackState":"paused"})" "\n")) << status;
    }
}

TEST_F(NowPlayingHelper, APlayerWithoutATrackHasNothingPlaying)
{
    TestPlayer player(QStringLiteral("idle"), QStringLiteral("Idle Player"));
    ASSERT_TRUE(player.start());
    EXPECT_EQ(firstLine(),
        QByteArray(R"({"ok":true,"appName":"Idle Player","bundleId":"couchwave-test-idle","hasNowPlaying":false})" "\n"));
}

} // namespace
} // namespace couchwave
