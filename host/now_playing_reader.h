#pragma once

#include "core/clock.h"
#include "core/one_shot.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace couchwave {

// Keeps what plays now: runs the now-playing helper (a program installed beside this one
// that prints one JSON object per line), caches its latest object, stops it when nobody has
// asked for a while and replaces it when it falls silent. A caller gets a reading at most
// 15 s old, waiting at most 0.8 s for one, or nothing. Ages are read from the Clock.
class NowPlayingReader : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxAgeMs = 15'000;
    static constexpr qint64 kFirstReadingWaitMs = 800;
    static constexpr qint64 kIdleMs = 10'000;
    static constexpr qint64 kSilenceMs = 5'000;
    static constexpr int kMonitorIntervalMs = 1'000;
    // The helper's print interval in seconds, its only argument.
    static constexpr auto kHelperInterval = "1.5";
    static constexpr auto kHelperName = "couchwave-nowplaying";

    explicit NowPlayingReader(QString helperPath, const Clock& clock,
        QObject* parent = nullptr);
    // Kills a running helper: it must not outlive the program.
    ~NowPlayingReader() override;

    // The helper beside the running executable.
    static QString defaultHelperPath();

    // The latest reading no older than 15 s; starts the helper when none runs and waits up
    // to 0.8 s for a first reading when the cache is empty or stale, looking every 25 ms.
    QCoro::Task<std::optional<QVariantMap>> currentState();

    // The cached object when it is at most maxAgeMs old.
    std::optional<QVariantMap> cached(qint64 maxAgeMs) const;
    // Drops the cached object when it describes the player of this bus name (which has
    // left): the next request waits for the helper's next line instead.
    void forgetPlayer(const QString& busName);

    // Further arguments for each launch after the interval, asked at the launch.
    void setExtraArguments(std::function<QStringList()> extraArguments) { m_extraArguments = std::move(extraArguments); }

    bool isRunning() const { return m_process != nullptr; }
    // Increases with each launch; output of an earlier launch is ignored.
    qint64 generation() const { return m_generation; }
    qint64 helperPid() const;

    // The supervision rules (idle stop, silence restart); the monitor timer runs them every
    // second while a helper runs, and tests run them after moving the clock.
    void monitorTick();
    // Kills the helper if one runs; the cache stays usable.
    void stop();

Q_SIGNALS:
    // A line of the helper was accepted into the cache.
    void readingAccepted();
    // The running helper ended by itself (the reader is idle until the next request).
    void helperEnded();

private:
    void ensureRunning();
    void start();
    void ingest(const QByteArray& chunk, qint64 generation);
    void onEnded(QProcess* process);

    QString m_helperPath;
    std::function<QStringList()> m_extraArguments;
    const Clock& m_clock;

    std::optional<QVariantMap> m_cachedResult;
    std::optional<qint64> m_cachedAtMs;
    std::optional<qint64> m_lastRequestedAtMs;
    std::optional<qint64> m_lastLineAtMs;

    QPointer<QProcess> m_process;
    std::optional<qint64> m_startedAtMs;
    QByteArray m_stdoutBuffer;
    qint64 m_generation = 0;
    QTimer m_monitorTimer;
    // Set by the next accepted reading (then replaced), closed when the reader ends.
    OneShot<bool> m_nextReading;
};

} // namespace couchwave
