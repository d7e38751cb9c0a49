/*
 * Keeps the latest now-playing reading by running the helper process and caching the last JSON
 * object it prints. currentState records the request, starts the helper when none runs, and either
 * returns a fresh cached object or waits on m_nextReading, which ingest resolves when a line is
 * accepted and onEnded resolves when the helper ends. monitorTick stops a helper nobody has asked
 * for recently and replaces one that has gone silent. m_generation ties output to one launch, so
 * data arriving after a restart from an earlier helper is dropped.
 */
#include "now_playing_reader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <utility>

namespace couchwave {

NowPlayingReader::NowPlayingReader(QString helperPath, const Clock& clock, QObject* parent)
    : QObject(parent), m_helperPath(std::move(helperPath)), m_clock(clock)
{
    m_monitorTimer.setInterval(kMonitorIntervalMs);
    m_monitorTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_monitorTimer, &QTimer::timeout, this, &NowPlayingReader::monitorTick);
}

NowPlayingReader::~NowPlayingReader()
{
    // Wakes any request still waiting in currentState.
    m_nextReading.close();
    // The program is ending: the helper goes with it, reaped right after its SIGKILL.
    if (QProcess* process = m_process) {
        stop();
        // Waits at most one second for the reap.
        process->waitForFinished(1'000);
    }
}

QString NowPlayingReader::defaultHelperPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kHelperName));
}

qint64 NowPlayingReader::helperPid() const
{
    // 0 when no helper runs.
    return m_process ? m_process->processId() : 0;
}

std::optional<QVariantMap> NowPlayingReader::cached(qint64 maxAgeMs) const
{
    // The age limit is inclusive: a reading cached at 10000 ms with a limit of 15000 is still
    // returned at 25000 and dropped at 25001.
    if (!m_cachedResult || !m_cachedAtMs || m_clock.monotonicMs() - *m_cachedAtMs > maxAgeMs)
        return std::nullopt;
    return m_cachedResult;
}

void NowPlayingReader::forgetPlayer(const QString& busName)
{
    if (m_cachedResult && m_cachedResult->value(QStringLiteral("busName")).toString() == busName) {
        m_cachedResult.reset();
        m_cachedAtMs.reset();
    }
}

QCoro::Task<std::optional<QVariantMap>> NowPlayingReader::currentState()
{
    // Recorded first, so even a request served from the cache keeps the helper from being stopped
    // as idle.
    m_lastRequestedAtMs = m_clock.monotonicMs();
    ensureRunning();
    if (auto reading = cached(kMaxAgeMs))
        co_return reading;

    // Wait for a first reading, up to the limit; the reader's end wakes the wait too.
    QPointer<NowPlayingReader> self(this);
    const QDeadlineTimer deadline(kFirstReadingWaitMs);
    while (!deadline.hasExpired()) {
        OneShot<bool> next = m_nextReading;
        // The wait lasts the time left, at least 1 ms, so an almost expired deadline never passes
        // 0 or a negative value.
        auto waiting = next.wait(std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
        co_await waiting;
        if (!self)
            co_return std::nullopt;
        if (auto reading = cached(kMaxAgeMs))
            co_return reading;
        // A helper that ended will print nothing more.
        if (!m_process)
            co_return std::nullopt;
        // A wait that ran out of time closed the one-shot for every waiter.
        if (!m_nextReading.isOpen())
            m_nextReading = OneShot<bool>();
    }
    // One last look once the 0.8 s has passed.
    co_return cached(kMaxAgeMs);
}

void NowPlayingReader::ensureRunning()
{
    if (!m_process)
        start();
}

void NowPlayingReader::start()
{
    auto* process = new QProcess(this);
    process->setProgram(m_helperPath);
    QStringList arguments{QString::fromLatin1(kHelperInterval)};
    if (m_extraArguments)
        arguments += m_extraArguments();
    process->setArguments(arguments);
    // The helper's diagnostics are not ours to read; a pipe nobody drains would fill up.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());

    // Cleared so a partial line left by an earlier helper is not joined to this one's output.
    m_stdoutBuffer.clear();
    const qint64 generation = ++m_generation;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, generation] {
        ingest(process->readAllStandardOutput(), generation);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors are followed by finished, which onEnded handles; a launch that fails emits
        // no finished, so it is cleaned up here.
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        // A helper that cannot be launched leaves the reader idle; the next request tries again.
        m_process = nullptr;
        m_startedAtMs.reset();
        m_monitorTimer.stop();
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [this, process] { onEnded(process); });

    // Set before process->start, since a failure to launch may be reported during that call and
    // the handler compares against m_process.
    m_process = process;
    m_startedAtMs = m_clock.monotonicMs();
    // Cleared so that silence is measured from this launch.
    m_lastLineAtMs.reset();
    process->start(QIODevice::ReadOnly);
    m_monitorTimer.start();
}

void NowPlayingReader::onEnded(QProcess* process)
{
    process->deleteLater();
    if (process != m_process)
        return;
    // Output read before the end is in; what a waiting request finds now is all there is.
    ingest(process->readAllStandardOutput(), m_generation);
    m_process = nullptr;
    m_startedAtMs.reset();
    m_stdoutBuffer.clear();
    m_monitorTimer.stop();
    // The current one-shot is resolved with false and a fresh one takes its place; waiters wake,
    // find no process and return the cache or nothing.
    std::exchange(m_nextReading, OneShot<bool>()).set(false);
    Q_EMIT helperEnded();
}

void NowPlayingReader::stop()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    // Removes every connection to this reader, so a killed helper's output and end never reach
    // ingest or onEnded, and helperEnded is not sent for a stop.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        // Deleted once it has finished; nothing waits for it.
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }
    m_startedAtMs.reset();
    m_stdoutBuffer.clear();
    m_monitorTimer.stop();
}

void NowPlayingReader::ingest(const QByteArray& chunk, qint64 generation)
{
    if (generation != m_generation)
        return;
    m_stdoutBuffer.append(chunk);
    bool accepted = false;
    // Splits at newlines and leaves a trailing partial line in the buffer: "{…}\n{…" parses the
    // first object and keeps the rest for the next chunk. Empty lines, malformed JSON and
    // non-object values are skipped, and the last valid line wins.
    for (qsizetype end = m_stdoutBuffer.indexOf('\n'); end >= 0; end = m_stdoutBuffer.indexOf('\n')) {
        const QByteArray line = m_stdoutBuffer.left(end);
        m_stdoutBuffer.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        m_cachedResult = document.object().toVariantMap();
        m_cachedAtMs = m_clock.monotonicMs();
        m_lastLineAtMs = m_cachedAtMs;
        accepted = true;
    }
    if (accepted) {
        // One wakeup per chunk, however many lines it held.
        std::exchange(m_nextReading, OneShot<bool>()).set(true);
        Q_EMIT readingAccepted();
    }
}

void NowPlayingReader::monitorTick()
{
    if (!m_process)
        return;
    const qint64 now = m_clock.monotonicMs();
    // No request for more than 10 s stops the helper without a restart; the next currentState
    // starts it again.
    if (m_lastRequestedAtMs && now - *m_lastRequestedAtMs > kIdleMs) {
        stop();
        return;
    }
    // Silence counts from the last accepted line, or from the launch when no line has come yet: a
    // helper launched at 0 ms with no output is replaced at the first tick after 5000 ms.
    const std::optional<qint64> reference = m_lastLineAtMs ? m_lastLineAtMs : m_startedAtMs;
    if (reference && now - *reference > kSilenceMs) {
        stop();
        start();
    }
}

} // namespace couchwave
