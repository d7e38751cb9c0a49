#include "system_quit.h"

#include "core/detached_task.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace couchwave {

namespace {

Q_LOGGING_CATEGORY(lcSystemQuit, "SystemQuit")

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// The self-pipe: the signal handler may only write a byte; the loop does the rest.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

SystemQuit::SystemQuit(SystemEvents& events, QDBusConnection systemBus, int answerWaitMs, QObject* parent)
    : QObject(parent), m_events(events), m_systemBus(std::move(systemBus))
{
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(answerWaitMs);
    connect(&m_answerWait, &QTimer::timeout, this, &SystemQuit::finish);
    connect(&m_events, &SystemEvents::terminateWindowRequested, this, &SystemQuit::finish);
    installSignalHandlers();
    if (m_systemBus.isConnected()) {
        m_systemBus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForShutdown"), this,
            SLOT(onPrepareForShutdown(bool)));
        takeShutdownDelay();
    }
}

SystemQuit::~SystemQuit()
{
    for (int sig : kQuitSignals)
        std::signal(sig, SIG_DFL);
    m_signalNotifier.reset();
    for (int& fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SystemQuit::installSignalHandlers()
{
    if (g_signalPipe[0] >= 0)
        return; // one owner per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kQuitSignals)
        ::sigaction(sig, &action, nullptr);
}

void SystemQuit::takeShutdownDelay()
{
    auto take = [](QPointer<SystemQuit> self) -> QCoro::Task<void> {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
        call << QStringLiteral("shutdown") << QStringLiteral("Couchwave")
             << QStringLiteral("Telling nearby devices that this one leaves") << QStringLiteral("delay");
        QDBusPendingCall calling = self->m_systemBus.asyncCall(call);
        const QDBusMessage reply = co_await calling;
        if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return;
        self->m_shutdownDelay = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    };
    runDetached(take(QPointer<SystemQuit>(this)), lcSystemQuit(), QStringLiteral("Asking to delay the shutdown failed:"));
}

void SystemQuit::onPrepareForShutdown(bool starting)
{
    if (starting)
        requestQuit();
}

void SystemQuit::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    if (!m_events.hasTerminationHandler()) {
        finish();
        return;
    }
    m_answerWait.start();
    m_events.requestTermination();
}

void SystemQuit::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_answerWait.stop();
    m_shutdownDelay = QDBusUnixFileDescriptor();
    Q_EMIT finished();
}

} // namespace couchwave
