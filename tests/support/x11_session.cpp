/*
 * Starts a private Xvfb display, optionally with openbox on it, and reruns this same test binary
 * as a child process on that display. start() launches Xvfb with -displayfd 1 so the display
 * number arrives on its standard output, waits for that line, then, if a window manager is wanted,
 * starts openbox with environment() and waits until a probe window shows up in its client list.
 * Any failure leaves a reason in a process-wide string that lastError() returns, and returning
 * null destroys the half-built session, whose destructor stops whatever had been started.
 * runChild() layers extra variables over environment() and collects the child's merged output.
 */
#include "support/x11_session.h"

#include "support/x11_test_client.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

namespace couchwave::test {

namespace {

// Xvfb and openbox each get up to 15 s to become ready; a child test run gets up to two minutes.
constexpr int kStartTimeoutMs = 15'000;
constexpr int kChildTimeoutMs = 120'000;

// Shared by every session in the process and written only on failure, so after a successful
// start() it still holds the previous failure.
QString g_lastError;

// Asks the process to end first and kills it only if it has not exited within 3 s; a null pointer
// or a finished process is left alone, so a session whose openbox was never started can still be
// torn down.
void stop(std::unique_ptr<QProcess>& process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3'000)) {
        process->kill();
        process->waitForFinished(3'000);
    }
}

} // namespace

QString X11Session::lastError()
{
    return g_lastError;
}

std::unique_ptr<X11Session> X11Session::start(bool withWindowManager)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || (withWindowManager && openbox.isEmpty())) {
        g_lastError = QStringLiteral("Xvfb or openbox is not installed");
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<X11Session> session(new X11Session);

    // -displayfd picks a free display and writes its number once the server is ready;
    // -noreset keeps it from resetting when its last client leaves, which drops a client
    // that connects meanwhile.
    session->m_server = std::make_unique<QProcess>();
    // Keeps error messages out of the stdout stream that carries the display number, and leaves
    // them readable for the failure reason.
    session->m_server->setProcessChannelMode(QProcess::SeparateChannels);
    session->m_server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                    QStringLiteral("-screen"), QStringLiteral("0"),
                                    QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp"), QStringLiteral("-noreset"),
                                    QStringLiteral("+extension"),
                                    QStringLiteral("RANDR")});
    QByteArray number;
    // Polls with the event loop running and appends each chunk, since the number may arrive in
    // pieces; it also stops once Xvfb has exited, so a failed start does not wait the full 15 s.
    const bool ready = QTest::qWaitFor(
        [&] {
            number += session->m_server->readAllStandardOutput();
            return number.contains('\n') || session->m_server->state() == QProcess::NotRunning;
        },
        kStartTimeoutMs);
    // ready is also true when the server died, so only the newline proves that the number was
    // written.
    if (!ready || !number.contains('\n')) {
        g_lastError = QStringLiteral("Xvfb did not start: ")
            + QString::fromLocal8Bit(session->m_server->readAllStandardError());
        // Dropping the session here stops the server through the destructor.
        return nullptr;
    }
    // For example, output "99\n" gives ":99".
    session->m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    if (withWindowManager) {
        session->m_windowManager = std::make_unique<QProcess>();
        // openbox gets the session's own home, so it reads no user configuration.
        QProcessEnvironment env = session->environment();
        session->m_windowManager->setProcessEnvironment(env);
        session->m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        session->m_windowManager->start(openbox, {QStringLiteral("--sm-disable")});
        // openbox announces itself before it manages windows: wait until it took one.
        X11TestClient probe(session->m_display);
        // When the probe cannot connect, window stays 0 and the session counts as not taken.
        const quint64 window = probe.isOpen()
            ? probe.createWindow(QStringLiteral("probe"), QStringLiteral("Probe"), 0)
            : 0;
        if (window)
            probe.map(window);
        const bool managed = window
            && QTest::qWaitFor([&] { return probe.isManaged(window); }, kStartTimeoutMs);
        // Destroyed whether or not it was managed, so no probe window is left for the tests.
        if (window)
            probe.destroy(window);
        if (!managed) {
            g_lastError = QStringLiteral("openbox did not take the display");
            return nullptr;
        }
    }
    return session;
}

X11Session::~X11Session()
{
    // The window manager is stopped before the server it runs on.
    stop(m_windowManager);
    stop(m_server);
}

void X11Session::killServer()
{
    if (!m_server || m_server->state() == QProcess::NotRunning)
        return;
    // A kill rather than a terminate, so the server gets no chance to shut down in order.
    m_server->kill();
    m_server->waitForFinished(3'000);
}

QProcessEnvironment X11Session::environment() const
{
    // Starts from this process's environment, where the test main set QT_QPA_PLATFORM to
    // offscreen, hence the xcb override below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A child sees no Wayland compositor or desktop session of the machine that runs the tests.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    // The window manager reads its defaults, not the user's settings, and what runs on the
    // display keeps its files in the session's own home.
    env.insert(QStringLiteral("HOME"), m_home.path());
    // Every folder lies inside the session's temporary home, which is removed along with the
    // session.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_home.path() + QStringLiteral("/state"));
    return env;
}

int X11Session::runChild(const QString& gtestFilter, const QProcessEnvironment& extra,
                         QString* output) const
{
    QProcessEnvironment env = environment();
    // Inserted last, so extra overrides any value from environment().
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    // The GL driver allocates so often that a whole stack for each allocation (as the
    // sanitizer run records them) slows the drawing past the child's time limit.
    const QString sanitizer = QStringLiteral("ASAN_OPTIONS");
    // Changed only when a sanitizer run already set the variable; the ':' keeps the caller's
    // options.
    if (env.contains(sanitizer))
        env.insert(sanitizer, env.value(sanitizer) + QStringLiteral(":fast_unwind_on_malloc=1"));
    QProcess child;
    child.setProcessEnvironment(env);
    // One stream, so the returned text keeps the order in which things happened.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this executable; DISABLED_ tests run only because of the first flag, and the filter
    // picks which ones.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=") + gtestFilter});
    QByteArray text;
    // Reads while waiting so a full pipe cannot block the child.
    const bool finished = QTest::qWaitFor(
        [&] {
            text += child.readAll();
            return child.state() == QProcess::NotRunning;
        },
        kChildTimeoutMs);
    // Picks up whatever arrived between the last poll and the exit.
    text += child.readAll();
    if (output)
        *output = QString::fromLocal8Bit(text);
    // On timeout the child is killed and -1 returned; the output gathered so far is still handed
    // back.
    if (!finished) {
        child.kill();
        child.waitForFinished(3'000);
        return -1;
    }
    // A child that ran no test would exit with 0.
    if (text.contains("Running 0 tests"))
        return -2; // a filter that matches nothing would pass unseen
    // A crash reports -1, just as a timeout does.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace couchwave::test
