/*
 * Tests how SystemQuit turns a SIGTERM, or a logind PrepareForShutdown(true) signal, into one
 * terminateApp request on SystemEvents, then emits finished once, either after the app answers
 * with terminateWindow or after the answer wait runs out. The unit tests raise SIGTERM in this
 * very process and read the outcome through a QSignalSpy on finished. Only the logind case uses
 * the harness's private session bus. The last test starts the real host binary and checks that it
 * ends normally with code 0 once it gets SIGTERM.
 */
#include "system_quit.h"

#include "support/desktop_harness.h"
#include "support/free_port.h"
#include "support/temp_config_home.h"

#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace couchwave {
namespace {

using test::busRoundTrip;
using test::DesktopHarness;
using test::waitUntil;

// The answer wait handed to SystemQuit in most tests. It is short, so the test whose app never
// answers still finishes well inside its 2 s wait.
constexpr int kAnswerWaitMs = 300;

TEST(SystemQuit, SigtermIsHandedToTheAppAndEndsWithItsAnswer)
{
    SystemEvents events;
    SystemQuit quit(events, QDBusConnection(QString()), kAnswerWaitMs);
    int asked = 0;
    QObject::connect(&events, &SystemEvents::terminateApp, &events, [&] {
        ++asked;
        // The app answers 10 ms later from the event loop, so finished has to wait for
        // terminateWindow and cannot fire on the signal alone.
        QTimer::singleShot(10, &events, [&] { events.terminateWindow(); });
    });
    QSignalSpy finished(&quit, &SystemQuit::finished);

    ::raise(SIGTERM);
    ASSERT_TRUE(finished.wait(2'000));
    ::raise(SIGTERM); // a second quit while ending changes nothing
    // The predicate is never true, so this only runs the event loop for 100 ms, giving a late
    // terminateApp or a second finished time to be counted.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(finished.count(), 1);
}

TEST(SystemQuit, AnAppThatDoesNotAnswerIsNotWaitedForLong)
{
    SystemEvents events;
    SystemQuit quit(events, QDBusConnection(QString()), kAnswerWaitMs);
    // The slot is connected but empty: the app is asked and never answers, so only the
    // kAnswerWaitMs timeout can end the quit.
    QObject::connect(&events, &SystemEvents::terminateApp, &events, [] {});
    QSignalSpy finished(&quit, &SystemQuit::finished);
    ::raise(SIGTERM);
    // isQuitting is already true while finished has not fired. This shows the quit is waiting for
    // the answer, and finished follows about 300 ms later.
    ASSERT_TRUE(waitUntil([&] { return quit.isQuitting(); }, 2'000));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(finished.wait(2'000));
}

TEST(SystemQuit, WithoutAHandlerTheProgramEndsAtOnce)
{
    SystemEvents events;
    // Nothing is connected to terminateApp. Finishing within 2 s despite the 60 s answer wait
    // shows that SystemQuit does not wait when no one can answer.
    SystemQuit quit(events, QDBusConnection(QString()), 60'000);
    QSignalSpy finished(&quit, &SystemQuit::finished);
    ::raise(SIGTERM);
    EXPECT_TRUE(finished.wait(2'000));
}

TEST(SystemQuit, LogindShutdownIsASystemQuit)
{
    QString error;
    ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::SessionBus, &error)) << error.toStdString();
    // The private bus stands in for the system bus; a second connection plays logind.
    QDBusConnection logind = QDBusConnection::connectToBus(DesktopHarness::instance().sessionBusAddress(), QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    SystemEvents events;
    SystemQuit quit(events, DesktopHarness::instance().bus(), kAnswerWaitMs);
    int asked = 0;
    QObject::connect(&events, &SystemEvents::terminateApp, &events, [&] {
        ++asked;
        events.terminateWindow();
    });
    QSignalSpy finished(&quit, &SystemQuit::finished);
    // The round trip ensures SystemQuit's match rule has reached the bus before any signal is
    // sent; a signal sent earlier could be missed.
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus())); // the match rule is in place

    auto announce = [&](bool starting) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"));
        signal << starting;
        logind.send(signal);
    };
    announce(false); // a cancelled shutdown is no quit
    // The ping goes from the logind connection to SystemQuit's connection, so it is delivered
    // after the false signal. The count check then sees whether that signal was acted on.
    ASSERT_TRUE(busRoundTrip(logind, DesktopHarness::instance().bus().baseService()));
    EXPECT_EQ(finished.count(), 0);
    announce(true);
    EXPECT_TRUE(finished.wait(2'000));
    EXPECT_EQ(asked, 1);
    // The connection is removed by name so it does not stay registered for later tests in the
    // process.
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

// Reads the SigCgt line of /proc/<pid>/status, a hex mask of caught signals in which signal n is
// bit n-1. SIGTERM is 15, so the mask is shifted right by 14 and bit 0 is tested (mask value
// 0x4000). Returns false when the file cannot be opened or lacks the line.
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

TEST(HostProgram, EndsInOrderOnSigterm)
{
    QString error;
    ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::SessionBus | DesktopHarness::Audio, &error))
        << error.toStdString();
    QProcess host;
    // A first start (a new identity) in a home of its own, on a port of its own.
    const test::TempConfigHome home;
    home.writePreferences(QStringLiteral(R"({"port": %1})").arg(test::freeTcpPort()).toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    home.giveHomeTo(env);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave"), {});
    ASSERT_TRUE(host.waitForStarted());
    // Until the host installs its handler, SIGTERM would kill it by the default action and the
    // NormalExit check would fail.
    ASSERT_TRUE(waitUntil([&] { return catchesSigterm(host.processId()); }, 10'000));
    // Started in full: the quit meets the running app, not a start-up cut short.
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        // readAll drains the buffer, so output is accumulated across polls in case the marker
        // arrives split over two reads.
        output += host.readAll();
        return output.contains("Server started.");
    }, 60'000)) << output.constData();

    ::kill(pid_t(host.processId()), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(10'000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

} // namespace
} // namespace couchwave
