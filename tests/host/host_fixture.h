/*
 * Shared fixture for host handler tests. RecordingDesktopActions stands in for the desktop side,
 * and HostTest builds a LinuxChannelHandler over real MPRIS, audio output and now-playing parts on
 * the harness's private session. Tests call handler methods by name through call(), then read what
 * the recording actions saw.
 */
#pragma once

#include "channel_handler.h"
#include "media_action_error.h"
#include "support/desktop_harness.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace couchwave::test {

// Records what the handler hands to the desktop side and answers as told.
class RecordingDesktopActions final : public DesktopActions
{
public:
    // Returned by every recorded call; false also makes toggleFullScreen throw kRefusal.
    bool answer = true;
    // The name of every call, in order, whatever answer is set.
    QStringList calls;
    QStringList openedPaths;
    QList<bool> enableRequests;

    static constexpr auto kRefusal = "The window manager refused full screen";
    QCoro::Task<void> toggleFullScreen() override
    {
        if (!record(QStringLiteral("toggleFullScreen")))
            throw MediaActionError(QString::fromLatin1(kRefusal));
        co_return;
    }
    QCoro::Task<bool> isAppWindowOnTop() override { co_return record(QStringLiteral("isAppWindowOnTop")); }
    QCoro::Task<bool> openFile(QString path) override
    {
        openedPaths << path;
        co_return record(QStringLiteral("openFile"));
    }
    QCoro::Task<bool> launchAtLoginIsEnabled() override { co_return record(QStringLiteral("launchAtLoginIsEnabled")); }
    QCoro::Task<void> launchAtLoginEnable(bool enable) override
    {
        // The requested value is kept even though the call returns nothing.
        enableRequests << enable;
        record(QStringLiteral("launchAtLoginEnable"));
        co_return;
    }

private:
    bool record(const QString& name)
    {
        calls << name;
        return answer;
    }
};

// The Linux handler on the private desktop session: its bus, its null sink, the real
// now-playing helper beside the tests.
class HostTest : public ::testing::Test
{
protected:
    // Runs once per suite, starting the session bus and audio for all its tests; a failure is
    // reported with the harness's error text.
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::SessionBus | DesktopHarness::Audio, &error))
            << error.toStdString();
    }

    void SetUp() override
    {
        // The players watcher needs the session bus address that the suite setup provides.
        ASSERT_FALSE(DesktopHarness::instance().sessionBusAddress().isEmpty());
        players = std::make_unique<MprisPlayers>(DesktopHarness::instance().bus());
        output = std::make_unique<PulseOutput>();
        nowPlaying = std::make_unique<NowPlayingReader>(NowPlayingReader::defaultHelperPath(), clock);
        // The handler is built last, from the parts above and the fixture's desktop and clock.
        handler = std::make_unique<LinuxChannelHandler>(*players, *output, *nowPlaying, desktop, clock);
    }

    ChannelResult call(const QString& method, const QVariantMap& args = {})
    {
        return runTask(handler->handle(method, args));
    }

    // Declared before the pointers, so the clock and desktop outlive the handler, which is
    // destroyed first.
    SystemClock clock;
    RecordingDesktopActions desktop;
    std::unique_ptr<MprisPlayers> players;
    std::unique_ptr<PulseOutput> output;
    std::unique_ptr<NowPlayingReader> nowPlaying;
    std::unique_ptr<LinuxChannelHandler> handler;
};

} // namespace couchwave::test
