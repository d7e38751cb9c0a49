/*
 * Builds one private desktop session per test process: a dbus-daemon and a PulseAudio server with
 * a null sink, each launched through spawn() so the harness owns it and every child is killed if
 * the test process dies. start() creates the temporary folder first, then starts each requested
 * part that is not yet running and exports its address into this process's environment; stopAll()
 * kills the children in reverse order and forgets those addresses. TestPlayer launches a player
 * binary that registers on the harness bus and talks to it over bus() with plain D-Bus calls.
 * waitUntil() is the polling loop that every start-up and shutdown wait here goes through.
 */
#include "support/desktop_harness.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace couchwave::test {

namespace {

// Limit for each set-up command and for the daemons to become ready.
constexpr int kStartTimeoutMs = 10'000;
const QString kBusConnectionName = QStringLiteral("couchwave-test-session");

// Runs in the child before exec; the kernel then sends SIGKILL to the child when its parent dies,
// so no daemon outlives a crashed test.
void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Runs a short command to its end; only for checks during set-up.
int runQuietly(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess process;
    process.setChildProcessModifier(dieWithParent);
    process.start(program, args);
    if (!process.waitForFinished(kStartTimeoutMs))
        return -1;
    if (out)
        *out = process.readAllStandardOutput();
    // A crash counts as -1 like a timeout, so callers only need to test for 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString binDir()
{
    return QStringLiteral(COUCHWAVE_BINARY_DIR "/bin");
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so a condition that already holds returns true at
    // once even with a timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Delivers queued signals (process output, D-Bus replies) that the condition may depend
        // on, then sleeps briefly so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

bool busRoundTrip(const QDBusConnection& via, const QString& peer)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(peer, QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Asynchronous, so this thread keeps processing events while the answer is awaited and the
    // answer arrives in queue order behind earlier messages.
    QDBusPendingCall pending = via.asyncCall(call);
    // The watcher's signal comes through this thread's event queue, after whatever the
    // peer's messages had queued here before its answer.
    QDBusPendingCallWatcher watcher(pending);
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
    // False both when 10 s pass without an answer and when the answer is an error reply.
    return waitUntil([&answered] { return answered; }, 10'000) && !pending.isError();
}

DesktopHarness& DesktopHarness::instance()
{
    // Built once, on first use, and never deleted; the post routine runs stopAll() when
    // QCoreApplication is destroyed, so the children and the folder go with the application.
    static DesktopHarness* harness = [] {
        auto* created = new DesktopHarness;
        qAddPostRoutine([] { DesktopHarness::instance().stopAll(); });
        return created;
    }();
    return *harness;
}

// The process is only configured here, not started; the harness keeps ownership, and the returned
// pointer stays valid until stopAll() clears the list.
QProcess* DesktopHarness::spawn(const QString& program, const QStringList& args)
{
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier(dieWithParent);
    process->setProgram(program);
    process->setArguments(args);
    process->setStandardInputFile(QProcess::nullDevice());
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// `parts` is a bit set, e.g. SessionBus | Audio = 3 starts both; a part whose address is already
// known is skipped, so repeated calls cost nothing. The folder must exist before audio, which
// keeps its socket there.
bool DesktopHarness::start(int parts, QString* error)
{
    if (!m_dir) {
        m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("couchwave-desktop-XXXXXX")));
        if (!m_dir->isValid()) {
            if (error)
                *error = QStringLiteral("cannot create the harness folder");
            return false;
        }
    }
    if ((parts & SessionBus) && m_busAddress.isEmpty() && !startSessionBus(error))
        return false;
    if ((parts & Audio) && m_pulseServer.isEmpty() && !startAudio(error))
        return false;
    return true;
}

bool DesktopHarness::startSessionBus(QString* error)
{
    // --print-address=1 makes the daemon write its bus address as one line on standard output,
    // which is read below.
    QProcess* daemon = spawn(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon->setStandardErrorFile(QProcess::nullDevice());
    daemon->start();
    // Waits for either a line or the daemon's exit; an exit without a line is reported as a
    // failure too.
    if (!waitUntil([daemon] { return daemon->canReadLine() || daemon->state() == QProcess::NotRunning; }, kStartTimeoutMs)
        || !daemon->canReadLine()) {
        if (error)
            *error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    m_busAddress = QString::fromUtf8(daemon->readLine()).trimmed();
    // Set in this process's environment so that children started afterwards and
    // QDBusConnection::sessionBus() use the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    // Nothing under test may reach the machine's own system bus either.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_busAddress.toUtf8());
    return true;
}

bool DesktopHarness::startAudio(QString* error)
{
    const QString runtime = m_dir->filePath(QStringLiteral("pulse"));
    QDir().mkpath(runtime);
    // The socket folder is restricted to its owner, since it holds the server socket and cookie.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = QDir(runtime).filePath(QStringLiteral("native"));

    // -n skips the default configuration, so only the two modules loaded here exist: the native
    // socket with anonymous access and the null sink.
    QProcess* pulse = spawn(QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--system=false"),
            QStringLiteral("--use-pid-file=false"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
            QStringLiteral("--disable-shm=true"), QStringLiteral("--log-target=stderr"),
            QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
            QStringLiteral("--load=module-null-sink sink_name=%1").arg(QString::fromLatin1(kNullSink))});
    // Every client of the server (this process, pactl, the programs under test) reads and, the
    // first time, writes the cookie here instead of in the user's configuration folder.
    const QString cookie = QDir(runtime).filePath(QStringLiteral("cookie"));
    qputenv("PULSE_COOKIE", cookie.toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own folders: nothing of the machine's or the user's sound set-up is read or kept.
    env.insert(QStringLiteral("HOME"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    env.insert(QStringLiteral("PULSE_STATE_PATH"), runtime);
    pulse->setProcessEnvironment(env);
    pulse->setStandardOutputFile(QProcess::nullDevice());
    pulse->setStandardErrorFile(m_dir->filePath(QStringLiteral("pulseaudio.log")));
    pulse->start();
    // Kept for pulsePid(); the process itself stays owned by m_processes.
    m_pulse = pulse;

    m_pulseServer = QStringLiteral("unix:") + socket;
    qputenv("PULSE_SERVER", m_pulseServer.toUtf8());
    // The server counts as ready once pactl reaches it and reports the null sink, its only sink,
    // as default.
    if (!waitUntil([this] { return pactl({QStringLiteral("get-default-sink")}) == QLatin1String(kNullSink); }, kStartTimeoutMs)) {
        // Cleared so that a later start(Audio) tries again instead of assuming a running server.
        m_pulseServer.clear();
        if (error)
            *error = QStringLiteral("pulseaudio did not start");
        return false;
    }
    return true;
}

QDBusConnection DesktopHarness::bus() const
{
    // One named connection per process: the first call connects it, later calls reuse it.
    QDBusConnection existing(kBusConnectionName);
    if (existing.isConnected())
        return existing;
    return QDBusConnection::connectToBus(m_busAddress, kBusConnectionName);
}

QString DesktopHarness::pactl(const QStringList& args) const
{
    QByteArray out;
    // The server is passed explicitly as well as through PULSE_SERVER; a failed or timed-out run
    // gives an empty string.
    if (runQuietly(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + m_pulseServer} + args, &out) != 0)
        return QString();
    return QString::fromUtf8(out).trimmed();
}

int DesktopHarness::sinkVolumePercent() const
{
    const QString text = pactl({QStringLiteral("get-sink-volume"), QString::fromLatin1(kNullSink)});
    // Takes the first "N%" in the text, i.e. the first channel's percentage; -1 when pactl printed
    // nothing that matches, for example after failing.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d+)%")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool DesktopHarness::sinkMuted() const
{
    // An empty answer from a failed pactl counts as not muted.
    return pactl({QStringLiteral("get-sink-mute"), QString::fromLatin1(kNullSink)}).endsWith(QLatin1String("yes"));
}

void DesktopHarness::stopAll()
{
    // Reverse order kills the last started child first, before the ones started ahead of it.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        (*it)->kill();
        (*it)->waitForFinished(2'000);
    }
    // With the addresses cleared, a later start() starts fresh parts.
    m_processes.clear();
    m_pulse = nullptr;
    m_busAddress.clear();
    m_pulseServer.clear();
    // The harness itself is never destroyed: its folder goes here, with what ran in it.
    m_dir.reset();
}

TestPlayer::TestPlayer(QString name, QString identity) : m_name(std::move(name)), m_identity(std::move(identity)) {}

TestPlayer::~TestPlayer()
{
    stop();
}

QString TestPlayer::busName() const
{
    return QStringLiteral("org.mpris.MediaPlayer2.") + m_name;
}

bool TestPlayer::start()
{
    // A new process each time; the player gets its name and, only when set, its identity as
    // arguments.
    m_process = std::make_unique<QProcess>();
    m_process->setChildProcessModifier(dieWithParent);
    QStringList args{m_name};
    if (!m_identity.isEmpty())
        args << m_identity;
    m_process->start(binDir() + QStringLiteral("/couchwave-test-player"), args);
    QDBusConnection bus = DesktopHarness::instance().bus();
    // Needs the harness session bus to be running; the player is ready once its bus name appears,
    // and false means the name did not appear within the start timeout.
    return waitUntil([&] { return bus.interface()->isServiceRegistered(busName()).value(); }, kStartTimeoutMs);
}

void TestPlayer::stop()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(2'000);
    m_process.reset();
    // Let the bus forget the name before the next player claims one.
    QDBusConnection bus = DesktopHarness::instance().bus();
    // Waits at most 2 s and ignores the outcome; the player is already killed by then.
    waitUntil([&] { return !bus.interface()->isServiceRegistered(busName()).value(); }, 2'000);
}

void TestPlayer::setPlaybackStatus(const QString& status)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("com.couchwave.TestPlayer"), QStringLiteral("SetPlaybackStatus"));
    call << status;
    // Blocking call whose reply is not checked.
    DesktopHarness::instance().bus().call(call);
}

void TestPlayer::setTrack(const QString& title, const QString& artist)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("com.couchwave.TestPlayer"), QStringLiteral("SetTrack"));
    call << title << artist;
    DesktopHarness::instance().bus().call(call);
}

QString TestPlayer::playbackStatus() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    const QDBusReply<QDBusVariant> reply = DesktopHarness::instance().bus().call(call);
    // Empty when the player does not answer or the property cannot be read.
    return reply.isValid() ? reply.value().variant().toString() : QString();
}

int TestPlayer::callCount(const QString& method) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("com.couchwave.TestPlayer"), QStringLiteral("CallCount"));
    call << method;
    const QDBusReply<int> reply = DesktopHarness::instance().bus().call(call);
    // -1 stands for no valid reply, distinct from a real count of 0.
    return reply.isValid() ? reply.value() : -1;
}

} // namespace couchwave::test
