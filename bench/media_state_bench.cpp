// How soon the media state says what a play/pause key did: from the key's answer to the
// first state read that shows the player's new state, beside the state read alone (the
// anchor) and the now-playing helper's own next line. A private session bus and sound
// server, an MPRIS test player and the real helper; nothing leaves the machine.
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
#include <cstdio>

namespace couchwave {
namespace {

using namespace std::chrono_literals;

QString stateOf(const QVariantMap& map)
{
    return map.value(QStringLiteral("playbackState")).toString();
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
        auto pressing = handler.handle(QStringLiteral("mediaPlayPause"), {});
        co_await pressing;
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
    bench::printBesideAnchor("key answered -> state shows it", bench::latencyOf(keyToState), anchor);
    bench::printBesideAnchor("key answered -> helper line shows it", bench::latencyOf(keyToHelperLine), anchor);
    std::printf("stale reads after a key: %d in %d keys\n", readsPerKey, runs);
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
