// The preferences store under a stream of history records, at history depths 10, 200 and
// 1000: how long one record() takes to complete (stored durably and published), and the
// longest stall of the event loop seen by a 1 ms probe timer while 100 commands a second
// are recorded without waiting, as the media routes do.
// Usage: bench_store_bench [folder] (default: a temporary folder in the working folder, so
// the writes reach the disk that folder is on).

#include "bench_support.h"

#include "core/history_notifier.h"
#include "core/preferences_store.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace couchwave;

namespace {

constexpr int kTimedRecords = 50;
constexpr int kCommandsPerSecond = 100;
constexpr int kStreamMs = 3'000;
constexpr int kProbeMs = 1;

// A command as the media routes record it; a changing ip keeps entries from folding.
MediaHistoryEntry command(int i)
{
    return MediaHistoryEntry{.command = i % 2 ? MediaAction::next : MediaAction::playPause,
        .direction = MediaHistoryDirection::incoming,
        .result = MediaHistoryResult::performed,
        .fingerprint = QStringLiteral("3f1c6a7e0b9d4c2a8e5f7b1d3c9a0e6f4b2d8c7a"),
        .alias = QStringLiteral("Living room phone"),
        .deviceType = DeviceType::android,
        .ip = QStringLiteral("192.168.1.%1").arg(i % 250),
        .playbackState = MediaHistoryPlaybackState::playing};
}

// Queued together, so they share a few writes.
QCoro::Task<void> fill(HistoryNotifier& history, int depth)
{
    for (int i = 0; i < depth; ++i)
        (void)history.record(command(i));
    auto settled = history.mutate([](const MediaHistoryEntry&) { return false; });
    co_await settled;
}

QCoro::Task<bench::Latency> timeRecords(HistoryNotifier& history)
{
    std::vector<qint64> nanos;
    for (int i = 0; i < kTimedRecords; ++i) {
        QElapsedTimer one;
        one.start();
        auto recorded = history.record(command(i));
        co_await recorded;
        nanos.push_back(one.nsecsElapsed());
    }
    co_return bench::latencyOf(std::move(nanos));
}

struct Stalls
{
    double longestMs = 0;
    double p99Ms = 0;
    // The loop thread's own CPU time per recorded command: the encoding the loop does,
    // free of the scheduling noise of a busy machine.
    double loopCpuPerCommandMs = 0;
};

qint64 loopCpuNanos()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Records at the given rate without waiting while a 1 ms timer notes how late it fires.
// With `recording` off it only probes: the anchor, what a busy machine alone costs the loop.
QCoro::Task<Stalls> measureStalls(HistoryNotifier& history, bool recording = true)
{
    std::vector<qint64> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.push_back(std::max<qint64>(0, now - last - kProbeMs * 1'000'000));
        last = now;
    });
    int sent = 0;
    QTimer commands;
    commands.setTimerType(Qt::PreciseTimer);
    QObject::connect(&commands, &QTimer::timeout, [&] { (void)history.record(command(sent++)); });
    const qint64 cpuStart = loopCpuNanos();
    probe.start(kProbeMs);
    if (recording)
        commands.start(1'000 / kCommandsPerSecond);
    QTimer end;
    end.setSingleShot(true);
    end.start(kStreamMs);
    co_await end;
    commands.stop();
    probe.stop();
    // The records still queued complete before the next depth starts.
    auto settled = history.mutate([](const MediaHistoryEntry&) { return false; });
    co_await settled;
    const double cpuMs = double(loopCpuNanos() - cpuStart) / 1e6;
    const double longest = double(*std::max_element(lateness.begin(), lateness.end())) / 1e6;
    co_return Stalls{longest, bench::latencyOf(lateness).p99Ms, cpuMs / std::max(1, sent)};
}

QCoro::Task<void> run(QString folder)
{
    std::printf("History records on %s (%d timed records; then %d commands/s for %d ms with a %d ms probe)\n",
        qPrintable(folder), kTimedRecords, kCommandsPerSecond, kStreamMs, kProbeMs);
    SystemClock clock;
    {
        QTemporaryDir dir(folder + QStringLiteral("/store-bench-XXXXXX"));
        const auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        HistoryNotifier history(*store, [] { return HistorySettings{}; }, clock);
        auto probing = measureStalls(history, false);
        const Stalls idle = co_await probing;
        std::printf("idle loop (anchor)                                             loop stall longest %7.3f ms  p99 "
                    "%7.3f ms\n",
            idle.longestMs, idle.p99Ms);
    }
    for (const int depth : {10, 200, 1000}) {
        QTemporaryDir dir(folder + QStringLiteral("/store-bench-XXXXXX"));
        const auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        HistoryNotifier history(*store, [depth] { return HistorySettings{depth, true}; }, clock);
        auto filling = fill(history, depth);
        co_await filling;
        auto timing = timeRecords(history);
        const bench::Latency record = co_await timing;
        auto stalling = measureStalls(history);
        const Stalls stalls = co_await stalling;
        std::printf("depth %4d   record() p50 %7.3f ms  p99 %7.3f ms   loop stall longest %7.3f ms  p99 %7.3f ms"
                    "   loop CPU per command %6.3f ms\n",
            depth, record.p50Ms, record.p99Ms, stalls.longestMs, stalls.p99Ms, stalls.loopCpuPerCommandMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    return bench::runToEnd(app, run(folder));
}
