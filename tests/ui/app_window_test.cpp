#include "support/x11_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

constexpr int kStartLimitMs = 60'000;

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// The real executable on a private X display, in a configuration folder of its own whose
// port is free, so that its server can start.
class CouchwaveOnDisplay
{
public:
    // With `sameConfigAs`, it starts from that instance's configuration folder, as a second
    // start by the same user does.
    CouchwaveOnDisplay(const test::X11Session& session, const QStringList& arguments,
        const CouchwaveOnDisplay* sameConfigAs = nullptr)
        : m_session(session)
        , m_port(sameConfigAs ? sameConfigAs->m_port : freePort())
        , m_configPath(sameConfigAs ? sameConfigAs->m_configPath : m_config.path())
    {
        if (!sameConfigAs) {
            QDir().mkpath(m_configPath + QStringLiteral("/couchwave"));
            QFile preferences(m_configPath + QStringLiteral("/couchwave/preferences.json"));
            if (preferences.open(QIODevice::WriteOnly))
                preferences.write(QStringLiteral(R"({"port": %1})").arg(m_port).toUtf8());
            preferences.close();
        }
        QProcessEnvironment env = session.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configPath);
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave"), arguments);
    }

    ~CouchwaveOnDisplay()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QProcess& process() { return m_process; }

    // Whether the server came up on the stored port, as its log line says.
    bool serverStarted()
    {
        return output().contains(QStringLiteral("[Server] Server started. (Port: %1, HTTPS only)").arg(m_port));
    }

    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

    // The visible top-level windows of this process titled "Couchwave", as X sees them.
    QStringList visibleWindows() const
    {
        QProcess search;
        search.setProcessEnvironment(m_session.environment());
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(m_process.processId()), QStringLiteral("--name"), QStringLiteral("^Couchwave$")});
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    const test::X11Session& m_session;
    int m_port;
    QTemporaryDir m_config;
    QString m_configPath;
    QProcess m_process;
    QString m_output;
};

TEST(AppWindow, CouchwaveShowsItsWindowAndEndsOnASystemQuit)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose")});
    ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
    const bool shown = QTest::qWaitFor([&] { return !app.visibleWindows().isEmpty(); }, kStartLimitMs);
    ASSERT_TRUE(shown) << app.output().toStdString();
    EXPECT_EQ(app.visibleWindows().size(), 1);
    // The home page starts the services once it is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();

    // A system quit (SIGTERM) runs the orderly exit and ends the program.
    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(10'000)) << app.output().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.output().toStdString();
    EXPECT_FALSE(app.output().contains(QStringLiteral("[WARNING] [qml"))) << app.output().toStdString();
}

TEST(AppWindow, AHiddenStartShowsNoWindow)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    for (const char* argument : {"-startup", "/startup"}) {
        CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose"), QString::fromLatin1(argument)});
        ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
        const bool running = QTest::qWaitFor(
            [&] { return app.output().contains(QStringLiteral("The root view runs with its window hidden")); },
            kStartLimitMs);
        ASSERT_TRUE(running) << app.output().toStdString();
        // A hidden window still has its home page, which starts the services.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();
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
    ASSERT_TRUE(second.process().waitForFinished(kStartLimitMs)) << second.output().toStdString();
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(second.output().contains(QStringLiteral("Another instance is running"))) << second.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.visibleWindows().isEmpty(); }, kStartLimitMs))
        << first.output().toStdString();
}

} // namespace
} // namespace couchwave
