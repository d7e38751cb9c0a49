/*
 * End-to-end tests that start the real program on a private X display and watch its windows, its
 * log output and its exit. They cover a normal start and a system quit, a hidden start, the
 * single-instance handoff, and the window position kept across a close and a restart. When no
 * display can be started, the test is skipped with the reason, not failed.
 */
#include "support/couchwave_on_display.h"
#include "support/x11_session.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Shared upper limit in milliseconds for starting, showing a window and starting the services.
constexpr int kStartLimitMs = 60'000;

using test::CouchwaveOnDisplay;

// Each test runs its instances on a display of its own.
class AppWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new session, so windows from one test never show up in another.
        session = test::X11Session::start();
        if (!session)
            GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    }

    std::unique_ptr<test::X11Session> session;
};

TEST_F(AppWindow, CouchwaveShowsItsWindowAndEndsOnASystemQuit)
{
    // Every start passes --verbose; the checks below search the process output for log text.
    CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose")});
    ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
    const bool shown = QTest::qWaitFor([&] { return !app.visibleWindows().isEmpty(); }, kStartLimitMs);
    ASSERT_TRUE(shown) << app.output().toStdString();
    // Exactly one window is visible once the program has started.
    EXPECT_EQ(app.visibleWindows().size(), 1);
    // The home page starts the services once it is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();

    // A system quit (SIGTERM) runs the orderly exit and ends the program.
    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(10'000)) << app.output().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.output().toStdString();
    // The log must contain no QML warning lines for the whole run.
    EXPECT_FALSE(app.output().contains(QStringLiteral("[WARNING] [qml"))) << app.output().toStdString();
}

TEST_F(AppWindow, AHiddenStartShowsNoWindow)
{
    // Both spellings of the startup switch are tried in turn, each with a fresh instance on the
    // same display.
    for (const char* argument : {"-startup", "/startup"}) {
        CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose"), QString::fromLatin1(argument)});
        ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
        const bool running = QTest::qWaitFor(
            [&] { return app.output().contains(QStringLiteral("The root view runs with its window hidden")); },
            kStartLimitMs);
        ASSERT_TRUE(running) << app.output().toStdString();
        // A hidden window still has its home page, which starts the services.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();
        // The extra half second gives a late window time to appear, so an empty list means none
        // was shown.
        QTest::qWait(500);
        EXPECT_TRUE(app.visibleWindows().isEmpty()) << argument;
    }
}

TEST_F(AppWindow, ASecondStartBringsTheRunningWindowForwardAndEnds)
{
    CouchwaveOnDisplay first(*session, {QStringLiteral("--verbose"), QStringLiteral("-startup")});
    ASSERT_TRUE(first.process().waitForStarted(kStartLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.serverStarted(); }, kStartLimitMs)) << first.output().toStdString();
    // The first instance runs hidden, so the window the second start brings forward can only be
    // this one.
    ASSERT_TRUE(first.visibleWindows().isEmpty());

    CouchwaveOnDisplay second(*session, {QStringLiteral("--verbose")}, &first);
    // The second instance exits on its own with code 0 after reporting the running one.
    ASSERT_TRUE(second.process().waitForFinished(kStartLimitMs)) << second.output().toStdString();
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(second.output().contains(QStringLiteral("Another instance is running"))) << second.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.visibleWindows().isEmpty(); }, kStartLimitMs))
        << first.output().toStdString();
}

TEST_F(AppWindow, ClosingWithoutATrayMinimizesAndTheNextStartIsAtTheSamePlace)
{
    CouchwaveOnDisplay first(*session, {QStringLiteral("--verbose")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.serverStarted() && !first.visibleWindows().isEmpty(); }, kStartLimitMs))
        << first.output().toStdString();
    const QString window = first.visibleWindows().constFirst();
    // The window is moved to 140,90 with xdotool. The test then waits until the preferences file
    // mentions window_dimensions before recording the position.
    first.runTool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window, QStringLiteral("140"), QStringLiteral("90")});
    QFile preferences(first.configPath() + QStringLiteral("/couchwave/preferences.json"));
    // Reopens the file on each call, so every poll reads the current content.
    const auto saved = [&] {
        preferences.open(QIODevice::ReadOnly);
        const QByteArray text = preferences.readAll();
        preferences.close();
        return text;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved().contains("window_dimensions"); }, kStartLimitMs));
    const QString place = first.windowPosition(window);
    ASSERT_FALSE(place.isEmpty());

    // The window manager's close button: no tray here, so the window is minimized.
    first.runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window});
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.visibleWindows().isEmpty(); }, kStartLimitMs));
    QTest::qWait(300);
    // After the close and a short wait the process still runs: closing minimized it, it did not
    // quit.
    EXPECT_EQ(first.process().state(), QProcess::Running) << first.output().toStdString();
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(10'000)) << first.output().toStdString();
    EXPECT_EQ(first.process().exitCode(), 0) << first.output().toStdString();

    // No drift by the title bar: the next start puts the window where it was.
    CouchwaveOnDisplay second(*session, {QStringLiteral("--verbose")}, &first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.visibleWindows().isEmpty(); }, kStartLimitMs))
        << second.output().toStdString();
    const QString again = second.visibleWindows().constFirst();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.windowPosition(again) == place; }, 5'000))
        << second.windowPosition(again).toStdString() << " != " << place.toStdString() << " " << saved().toStdString();
}

} // namespace
} // namespace couchwave
