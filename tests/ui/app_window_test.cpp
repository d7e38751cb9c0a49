/*
 * Starts the real program as a separate process on an X11 session and checks it from outside: the
 * windows visible on that display, the captured output and the exit status. A test skips when no X
 * display can be started. The three tests cover a normal start ended by SIGTERM, a start with the
 * hidden-start arguments, and a second start. In that last case the second start finds the first
 * instance running, brings its window forward and ends itself with code 0.
 */
#include "support/couchwave_on_display.h"
#include "support/x11_session.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// One limit, 60 000 ms, for each wait on the started program: its process start, its first window
// and its services.
constexpr int kStartLimitMs = 60'000;

using test::CouchwaveOnDisplay;

TEST(AppWindow, CouchwaveShowsItsWindowAndEndsOnASystemQuit)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose")});
    ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
    const bool shown = QTest::qWaitFor([&] { return !app.visibleWindows().isEmpty(); }, kStartLimitMs);
    // On failure the program's whole output is printed to show how far the start got.
    ASSERT_TRUE(shown) << app.output().toStdString();
    EXPECT_EQ(app.visibleWindows().size(), 1);
    // The home page starts the services once it is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();

    // A system quit (SIGTERM) runs the orderly exit and ends the program.
    app.process().terminate();
    // The orderly exit has 10 s to finish after SIGTERM; a normal exit with code 0 means the
    // signal was handled rather than killing the process.
    ASSERT_TRUE(app.process().waitForFinished(10'000)) << app.output().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.output().toStdString();
    // A QML warning in the captured output fails the run even when the exit itself was clean.
    EXPECT_FALSE(app.output().contains(QStringLiteral("[WARNING] [qml"))) << app.output().toStdString();
}

TEST(AppWindow, AHiddenStartShowsNoWindow)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    // Both spellings of the hidden-start argument, with a dash and with a slash, must give the
    // same result.
    for (const char* argument : {"-startup", "/startup"}) {
        CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose"), QString::fromLatin1(argument)});
        ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
        const bool running = QTest::qWaitFor(
            [&] { return app.output().contains(QStringLiteral("The root view runs with its window hidden")); },
            kStartLimitMs);
        ASSERT_TRUE(running) << app.output().toStdString();
        // A hidden window still has its home page, which starts the services.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();
        // The half-second wait lets a window that would appear late show up before the test checks
        // that none is visible.
        QTest::qWait(500);
        EXPECT_TRUE(app.visibleWindows().isEmpty()) << argument;
    }
}

TEST(AppWindow, ASecondStartBringsTheRunningWindowForwardAndEnds)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    CouchwaveOnDisplay first(*session, {QStringLiteral("--verbose"), QStringLiteral("-startup")});
    ASSERT_TRUE(first.process().waitForStarted(kStartLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.serverStarted(); }, kStartLimitMs)) << first.output().toStdString();
    ASSERT_TRUE(first.visibleWindows().isEmpty());

    CouchwaveOnDisplay second(*session, {QStringLiteral("--verbose")}, &first);
    // The second run must end by itself within the limit, with code 0 and a line reporting the
    // running instance, while the first one's hidden window becomes visible.
    ASSERT_TRUE(second.process().waitForFinished(kStartLimitMs)) << second.output().toStdString();
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(second.output().contains(QStringLiteral("Another instance is running"))) << second.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.visibleWindows().isEmpty(); }, kStartLimitMs))
        << first.output().toStdString();
}

} // namespace
} // namespace couchwave
