// How soon the media state says what a play/pause key did: from the key's answer to the
// first state read that shows the player's new state, beside the state read alone (the
// anchor) and the now-playing helper's own next line. A private session bus and sound
// server, an MPRIS test player and the real helper; nothing leaves the machine. Then the
// same with a part stopped (SIGSTOP): the state read and a volume key with the sound server
// stopped, and a key to the player while another player is stopped.
//
// Usage: bench_media_state_bench [runs]

#include "bench_support.h"
#include "channel_handler.h"
#include "desktop_actions.h"
#include "support/desktop_harness.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QGuiApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>

namespace couchwave {
namespace {

using namespace std::chrono_literals;

QString stateOf(const QVariantMap& map)
{
    return map.value(QStringLiteral("playbackState")).toString();
}

// How long `call` takes, `runs` times. Taken by value: the coroutine outlives the statement
// that calls it.
QCoro::Task<bench::Latency> timeOf(int runs, std::function<QCoro::Task<void>()> call)
{
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer took;
        took.start();
        auto calling = call();
        co_await calling;
        times.push_back(took.nsecsElapsed());
    }
    co_return bench::latencyOf(times);
}

// The process stopped while it lives.
class Stopped
{
public:
    explicit Stopped(qint64 pid) : m_pid(pid) { ::kill(pid_t(pid), SIGSTOP); }
    ~Stopped() { ::kill(pid_t(m_pid), SIGCONT); }

private:
    qint64 m_pid;
};

QCoro::Task<void> stalledRows(LinuxChannelHandler& handler, int runs, bench::Latency anchor)
{
    // Fewer rounds: each stalled call takes its whole limit.
    const int stalledRuns = std::max(1, runs / 4);
    std::printf("with a part stopped (SIGSTOP), %d calls each\n", stalledRuns);
    {
        const Stopped server(test::DesktopHarness::instance().pulsePid());
        auto reading = timeOf(stalledRuns, [&]() -> QCoro::Task<void> {
            auto state = handler.getMediaState();
            co_await state;
        });
        bench::printBesideAnchor("state read, sound server stopped", co_await reading, anchor);
        auto stepping = timeOf(stalledRuns, [&]() -> QCoro::Task<void> {
            auto key = handler.handle(QStringLiteral("mediaVolumeUp"), {});
            co_await key;
        });
        bench::printBesideAnchor("volume-up answered, sound server stopped", co_await stepping, anchor);
    }
    test::TestPlayer frozen(QStringLiteral("frozen"));
    if (!frozen.start())
        throw std::runtime_error("the second test player did not start");
    // It announces nothing, so the keys stay with the player that changed last.
    const Stopped player(frozen.pid());
    auto pressing = timeOf(stalledRuns, [&]() -> QCoro::Task<void> {
        auto key = handler.handle(QStringLiteral("mediaPlayPause"), {});
        co_await key;
    });
    bench::printBesideAnchor("play/pause answered, another player stopped", co_await pressing, anchor);
}

QCoro::Task<void> benchmark(int runs)
{
    QString error;
    if (!test::DesktopHarness::instance().start(test::DesktopHarness::SessionBus | test::DesktopHarness::Audio, &error))
        throw std::runtime_error(error.toStdString());
    test::TestPlayer player(QStringLiteral("bench"));
    if (!player.start())
        throw std::runtime_error("the test player did not start");
    player.setTrack(QStringLiteral("Song"), QStringLiteral("Singer"));
    player.setPlaybackStatus(QStringLiteral("Paused"));

    MprisPlayers players(test::DesktopHarness::instance().bus());
    PulseOutput output;
    SystemClock clock;
    NowPlayingReader reader(
        QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/") + QString::fromLatin1(NowPlayingReader::kHelperName), clock);
    reader.setExtraArguments([&] { return players.recentPlayers(); });
    NullDesktopActions desktop;
    LinuxChannelHandler handler(players, output, reader, desktop, clock);

    // The helper runs and has read the player.
    for (;;) {
        auto reading = handler.getMediaState();
        if (stateOf(co_await reading) == QLatin1String("paused"))
            break;
        auto pause = QCoro::sleepFor(50ms);
        co_await pause;
    }

    std::vector<qint64> reads;
    std::vector<qint64> keys;
    std::vector<qint64> keyToState;
    std::vector<qint64> keyToHelperLine;
    int readsPerKey = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer alone;
        alone.start();
        auto reading = handler.getMediaState();
        co_await reading;
        reads.push_back(alone.nsecsElapsed());

        const QString expected = i % 2 == 0 ? QStringLiteral("playing") : QStringLiteral("paused");
        QElapsedTimer key;
        key.start();
        auto pressing = handler.handle(QStringLiteral("mediaPlayPause"), {});
        co_await pressing;
        keys.push_back(key.nsecsElapsed());
        QElapsedTimer sinceKey;
        sinceKey.start();
        for (;;) {
            auto rereading = handler.getMediaState();
            if (stateOf(co_await rereading) == expected)
                break;
            ++readsPerKey;
        }
        keyToState.push_back(sinceKey.nsecsElapsed());
        // The helper's own line with the new state, for comparison.
        while (!reader.cached(NowPlayingReader::kMaxAgeMs)
                || reader.cached(NowPlayingReader::kMaxAgeMs)->value(QStringLiteral("playbackState")) != expected)
            co_await qCoro(&reader, &NowPlayingReader::readingAccepted, 2s);
        keyToHelperLine.push_back(sinceKey.nsecsElapsed());
    }

    const bench::Latency anchor = bench::latencyOf(reads);
    std::printf("media state after a play/pause key, %d keys (test player, real helper)\n", runs);
    bench::printBesideAnchor("state read alone (anchor)", anchor, anchor);
    bench::printBesideAnchor("play/pause key answered", bench::latencyOf(keys), anchor);
    bench::printBesideAnchor("key answered -> state shows it", bench::latencyOf(keyToState), anchor);
    bench::printBesideAnchor("key answered -> helper line shows it", bench::latencyOf(keyToHelperLine), anchor);
    std::printf("stale reads after a key: %d in %d keys\n", readsPerKey, runs);

    auto stalling = stalledRows(handler, runs, anchor);
    co_await stalling;
}

} // namespace
} // namespace couchwave

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    return couchwave::bench::runToEnd(app, couchwave::benchmark(runs));
}
