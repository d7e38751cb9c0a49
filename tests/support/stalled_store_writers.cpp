#include "support/stalled_store_writers.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>

#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace couchwave::test {

namespace {

// The name the store gives its writer thread, as the kernel keeps it (15 characters).
constexpr char kWriterThreadName[] = "preferences wri";
constexpr int kStallSignal = SIGUSR2;

sem_t g_release;

// Runs on the writer thread itself and keeps it here until the test lets it go.
void stall(int)
{
    while (sem_wait(&g_release) != 0 && errno == EINTR) {
    }
}

void installHandler()
{
    static const bool installed = [] {
        sem_init(&g_release, 0, 0);
        struct sigaction action = {};
        action.sa_handler = stall;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return ::sigaction(kStallSignal, &action, nullptr) == 0;
    }();
    (void)installed;
}

} // namespace

StalledStoreWriters::StalledStoreWriters()
{
    installHandler();
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != kWriterThreadName)
            continue;
        if (::syscall(SYS_tgkill, ::getpid(), tid.toInt(), kStallSignal) == 0)
            ++m_stopped;
    }
}

StalledStoreWriters::~StalledStoreWriters()
{
    release();
}

void StalledStoreWriters::release()
{
    for (; m_stopped > 0; --m_stopped)
        sem_post(&g_release);
}

} // namespace couchwave::test
