/*
 * Runs one peer process inside a lab host and gives tests its output as whole lines. The process
 * gets its own home, config, data and runtime directories and an offscreen Qt platform. Its merged
 * output is split into lines as it arrives, and the READY line supplies the fingerprint. The waits
 * pump the event loop through QTest::qWaitFor, so lines keep arriving while a test waits. leave
 * asks the peer to quit through stdin, and the destructor kills it only if it does not exit in
 * time.
 */
#include "lab_instance.h"

#include <QTest>

namespace couchwave::test {

LabInstance::LabInstance(const LabNetwork& lab, int host, const QStringList& options)
{
    // Pointing every directory at m_home keeps two instances from sharing settings or stored
    // files.
    m_process = lab.start(host, QStringLiteral(COUCHWAVE_LAB_PEER), options,
        {QStringLiteral("XDG_CONFIG_HOME=") + m_home.path() + QStringLiteral("/config"),
            QStringLiteral("XDG_DATA_HOME=") + m_home.path() + QStringLiteral("/data"),
            QStringLiteral("XDG_RUNTIME_DIR=") + m_home.path(), QStringLiteral("HOME=") + m_home.path(),
            QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    // Merging stderr into stdout lets every line reach readLines through the one signal.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

LabInstance::~LabInstance()
{
    // A peer that already exited needs no shutdown.
    if (m_process->state() == QProcess::NotRunning)
        return;
    leave();
    // Waits up to 3 s for a clean exit, then kills the process and waits up to 2 s more.
    if (!waitForExit(3000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

void LabInstance::readLines()
{
    // m_partial holds any unfinished trailing line: for "READY ab\nfo" the line "READY ab" is
    // stored and "fo" waits for its newline.
    m_partial += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
        m_lines.append(line);
        // The text after "READY " is the fingerprint, with surrounding space trimmed.
        if (line.startsWith(QLatin1String("READY ")))
            m_fingerprint = line.mid(6).trimmed();
    }
}

bool LabInstance::hasLine(const QString& text) const
{
    for (const QString& line : m_lines) {
        // A substring match, so a prefix such as "[TCP] Discovered" matches any peer's line.
        if (line.contains(text))
            return true;
    }
    return false;
}

QString LabInstance::lastLine(const QString& prefix) const
{
    // Walks from the newest line back, so the latest match wins; an empty string means no line has
    // that prefix.
    for (auto line = m_lines.crbegin(); line != m_lines.crend(); ++line) {
        if (line->startsWith(prefix))
            return *line;
    }
    return {};
}

void LabInstance::send(const QString& command)
{
    m_process->write(command.toUtf8() + '\n');
}

bool LabInstance::waitForLine(const QString& text, int ms)
{
    // Stops waiting early if the process has ended; checking hasLine again tells a found line
    // apart from a dead peer or a timeout.
    return QTest::qWaitFor([&] { return hasLine(text) || m_process->state() == QProcess::NotRunning; }, ms)
        && hasLine(text);
}

bool LabInstance::waitUntilReady(int ms)
{
    // A READY line without a fingerprint after it does not count as ready.
    return waitForLine(QStringLiteral("READY "), ms) && !m_fingerprint.isEmpty();
}

void LabInstance::leave()
{
    // Writing only while running avoids sending to a process that has not started or has ended.
    if (m_process->state() == QProcess::Running)
        m_process->write("exit\n");
}

bool LabInstance::waitForExit(int ms)
{
    // True once the process has stopped within the time given.
    return QTest::qWaitFor([&] { return m_process->state() == QProcess::NotRunning; }, ms);
}

} // namespace couchwave::test
