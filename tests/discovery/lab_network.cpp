/*
 * Wraps the lab script in the source tree so that tests can build, use and tear down a namespaced
 * LAN. Every call runs the script with NETLAB_NAME and NETLAB_DIR set, so each subcommand finds
 * the same lab. LabNetwork's constructor runs "up" and its destructor runs "down". Programs reach
 * a host through the "exec" subcommand, and InNamespace moves the calling thread itself into a
 * host's network namespace until it is destroyed.
 */
#include "lab_network.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace couchwave::test {

namespace {

QString netlabScript()
{
    // COUCHWAVE_SOURCE_DIR is a string macro pasted onto the literal at compile time, so the
    // script is always run from the source tree.
    return QStringLiteral(COUCHWAVE_SOURCE_DIR "/scripts/netlab");
}

// Succeeds only if the script finishes within 60 s with a normal exit and code 0. On failure,
// `error` (when not null) receives everything the script printed.
bool runNetlab(const QString& name, const QString& dir, const QStringList& args, QString* error)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NETLAB_NAME"), name);
    env.insert(QStringLiteral("NETLAB_DIR"), dir);
    process.setProcessEnvironment(env);
    // Merging stdout and stderr lets the error text keep both streams in the order they were
    // written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(netlabScript(), args);
    // Test set-up may wait; the lab takes a few seconds at most.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

} // namespace

// Root is checked first, since nothing works without it. Each tool then counts as present if it is
// found on PATH or in /usr/sbin. The first missing tool names the reason. With an empty list, only
// root is checked.
QString LabNetwork::unavailableReason(const QStringList& tools)
{
    if (geteuid() != 0)
        return QStringLiteral("lab tests need root to build network namespaces");
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()
            && QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin")}).isEmpty())
            return QStringLiteral("these lab tests need %1").arg(tool);
    }
    return {};
}

// m_name is declared before m_dir, so it is ready when m_dir is built. For pid 4321 this gives
// "cwd4321" and <temp>/netlab-cwd4321, so test processes running at the same time get separate
// labs.
LabNetwork::LabNetwork(int hosts, bool mdns)
    : m_name(QStringLiteral("cwd%1").arg(QCoreApplication::applicationPid()))
    , m_dir(QDir::tempPath() + QStringLiteral("/netlab-") + m_name)
{
    QStringList args{QStringLiteral("up"), QString::number(hosts)};
    if (!mdns)
        args.append(QStringLiteral("--no-mdns"));
    m_up = runNetlab(m_name, m_dir, args, &m_error);
    // A failed "up" may leave part of a lab behind, so "down" clears it. Its own failure is
    // ignored.
    if (!m_up)
        runNetlab(m_name, m_dir, {QStringLiteral("down")}, nullptr);
}

LabNetwork::~LabNetwork()
{
    runNetlab(m_name, m_dir, {QStringLiteral("down")}, nullptr);
}

// For example, host 2 of lab "cwd4321" is "cwd4321-h2".
QString LabNetwork::namespaceOf(int host) const
{
    return m_name + QStringLiteral("-h") + QString::number(host);
}

QString LabNetwork::addressOf(int host)
{
    return QStringLiteral("10.77.0.%1").arg(10 + host);
}

bool LabNetwork::stopMdns(int host) const
{
    return runNetlab(m_name, m_dir, {QStringLiteral("mdns-stop"), QString::number(host)}, nullptr);
}

bool LabNetwork::startMdns(int host) const
{
    return runNetlab(m_name, m_dir, {QStringLiteral("mdns-start"), QString::number(host)}, nullptr);
}

QString LabNetwork::systemBusOf(int host) const
{
    return QStringLiteral("unix:path=%1/h%2/bus.sock").arg(m_dir).arg(host);
}

// Returns without waiting for the program; the caller owns the process. Each environment entry is
// "KEY=VALUE" and is split at its first '='. These entries are applied after the lab variables, so
// they can override them.
std::unique_ptr<QProcess> LabNetwork::start(int host, const QString& program, const QStringList& arguments,
    const QStringList& environment) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NETLAB_NAME"), m_name);
    env.insert(QStringLiteral("NETLAB_DIR"), m_dir);
    for (const QString& entry : environment) {
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process->setProcessEnvironment(env);
    QStringList args{QStringLiteral("exec"), QString::number(host), program};
    args.append(arguments);
    process->start(netlabScript(), args);
    return process;
}

// The error output is appended after the standard output, not interleaved with it. A timeout,
// crash or nonzero exit gives nullopt.
std::optional<QString> LabNetwork::run(int host, const QString& program, const QStringList& arguments) const
{
    const std::unique_ptr<QProcess> process = start(host, program, arguments);
    // Test set-up may wait; these are short commands.
    if (!process->waitForFinished(30'000) || process->exitStatus() != QProcess::NormalExit
        || process->exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process->readAllStandardOutput() + process->readAllStandardError());
}

// The current namespace is opened first so the destructor can return to it. /run/netns/<name> is
// where named network namespaces are bound. m_ok is true only if both opens and setns succeed. The
// target descriptor is closed either way.
InNamespace::InNamespace(const QString& name)
{
    m_previous = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(name).toLocal8Bit();
    const int target = open(path.constData(), O_RDONLY | O_CLOEXEC);
    m_ok = m_previous >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        close(target);
}

// Switches back only if the constructor actually switched. The saved descriptor is closed whenever
// it was opened.
InNamespace::~InNamespace()
{
    if (m_previous >= 0) {
        if (m_ok)
            setns(m_previous, CLONE_NEWNET);
        close(m_previous);
    }
}

} // namespace couchwave::test
