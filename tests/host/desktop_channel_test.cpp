/*
 * Drives the real LinuxChannelHandler and LinuxDesktopActions through a PlatformChannel, under a
 * temporary config home. The tests cover the launch-at-login entry being written, read and
 * removed, the takeover of an entry under an older file name, a write that cannot succeed, and the
 * window and file answers when there is no X11.
 */
#include "host_fixture.h"
#include "linux_desktop_actions.h"
#include "media_action_error.h"

#include "support/temp_config_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace couchwave {
namespace {

// The channel's window, file and login methods answered by the Linux desktop actions.
// This process runs Qt offscreen, so there is no X11 to act on.
class DesktopChannel : public test::HostTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, since the handler is built from the fixture's players,
        // output, nowPlaying and clock.
        HostTest::SetUp();
        linuxDesktop = std::make_unique<LinuxDesktopActions>();
        handler = std::make_unique<LinuxChannelHandler>(*players, *output, *nowPlaying, *linuxDesktop, clock);
        channel.setHandler(handler.get());
    }

    ChannelResult invoke(const QString& method, const QVariantMap& args = {})
    {
        return test::runTask(channel.invoke(method, args));
    }

    // The tests below build the autostart folder from XDG_CONFIG_HOME.
    test::TempConfigHome config;
    std::unique_ptr<LinuxDesktopActions> linuxDesktop;
    PlatformChannel channel;
};

TEST_F(DesktopChannel, LaunchAtLoginIsWrittenReadAndRemoved)
{
    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(false));
    EXPECT_EQ(invoke("launchAtLoginEnable", {{"enable", true}}), ChannelResult::value());
    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(true));
    // "yes" is not a boolean, so the call answers an empty value and the entry stays enabled.
    EXPECT_EQ(invoke("launchAtLoginEnable", {{"enable", "yes"}}), ChannelResult::value());
    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(true));
    EXPECT_EQ(invoke("launchAtLoginEnable", {{"enable", false}}), ChannelResult::value());
    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(false));
}

TEST_F(DesktopChannel, AnEarlierVersionsEntryIsTakenOverWhenAskedAndRemovedWhenSwitchedOff)
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart");
    ASSERT_TRUE(QDir().mkpath(folder));
    // An entry under the older file name. Reading the state counts it as enabled, moves it to the
    // current name and deletes the old file.
    QFile former(folder + QStringLiteral("/couchwave.desktop"));
    ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    former.write("[Desktop Entry]\nType=Application\nName=Couchwave\nExec=\"/usr/bin/couchwave\" -startup\n");
    former.close();

    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(true));
    EXPECT_FALSE(former.exists());
    QFile current(folder + QStringLiteral("/com.velkor.couchwave.desktop"));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(current.readAll());
    // TryExec must be this test process's own executable path, on a line of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("\nTryExec=") + QCoreApplication::applicationFilePath() + QLatin1Char('\n')))
        << text.toStdString();
    current.close();

    EXPECT_EQ(invoke("launchAtLoginEnable", {{"enable", false}}), ChannelResult::value());
    EXPECT_FALSE(current.exists());
    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(false));
}

TEST_F(DesktopChannel, AFailedLaunchAtLoginChangeAnswersAnError)
{
    // A file where the autostart folder belongs: the entry cannot be written.
    QFile blocker(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart"));
    // A plain file at the folder's path makes creating the folder, and so the entry, fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(invoke("launchAtLoginEnable", {{"enable", true}}).isError());
    // The failed enable left no entry behind.
    EXPECT_EQ(invoke("launchAtLoginIsEnabled"), ChannelResult::value(false));
}

TEST_F(DesktopChannel, WithoutX11AndForAMissingFileTheAnswersAreFalse)
{
    EXPECT_EQ(invoke("toggleFullScreen"), ChannelResult::error(QString::fromLatin1(MediaActionError::kCode),
                                              QString::fromLatin1(FullScreenControl::kNoWindow)));
    EXPECT_EQ(invoke("isAppWindowOnTop"), ChannelResult::value(false));
    EXPECT_EQ(invoke("openFile", {{"path", QDir::temp().filePath("couchwave-no-such-file.mkv")}}),
              ChannelResult::value(false));
}

} // namespace
} // namespace couchwave
