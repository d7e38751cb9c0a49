#pragma once

// What the benchmark programs share: the latency figures of a series and running a
// benchmark coroutine on the event loop to its end.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace couchwave::bench {

struct Latency
{
    double p50Ms = 0;
    double p99Ms = 0;
};

// The median and the 99th percentile of the durations, in milliseconds; zeros when empty.
inline Latency latencyOf(std::vector<qint64> nanos)
{
    Latency latency;
    if (nanos.empty())
        return latency;
    std::sort(nanos.begin(), nanos.end());
    latency.p50Ms = double(nanos[nanos.size() / 2]) / 1e6;
    latency.p99Ms = double(nanos[std::min(nanos.size() - 1, nanos.size() * 99 / 100)]) / 1e6;
    return latency;
}

// Times `runs` calls of `run(i)`.
template<typename F>
Latency measure(int runs, F&& run)
{
    std::vector<qint64> nanos;
    nanos.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run(i);
        nanos.push_back(timer.nsecsElapsed());
    }
    return latencyOf(std::move(nanos));
}

// One figure beside its anchor, as the screen benchmarks print it.
inline void printBesideAnchor(const char* what, const Latency& figure, const Latency& anchor)
{
    std::printf("%-44s p50 %7.3f ms  p99 %7.3f ms  (anchor p50 %.3f ms, ratio %.1f)\n", what, figure.p50Ms,
        figure.p99Ms, anchor.p50Ms, anchor.p50Ms > 0 ? figure.p50Ms / anchor.p50Ms : 0.0);
}

inline QCoro::Task<void> runAndQuit(QCoro::Task<void> benchmark, bool* done)
{
    try {
        co_await benchmark;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
    }
    *done = true;
    QCoreApplication::quit();
}

// Runs the benchmark on the event loop until it ends; a failure is printed.
inline int runToEnd(QCoreApplication& app, QCoro::Task<void> benchmark)
{
    bool done = false;
    auto running = runAndQuit(std::move(benchmark), &done);
    if (!done)
        app.exec();
    return 0;
}

} // namespace couchwave::bench
