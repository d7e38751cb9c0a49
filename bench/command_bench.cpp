// Latency of one full media command on loopback: the sender's command client, the
// receiver's media route and its history and notice, the host's answer (an instant stand-in
// for the Linux handler) and the sender's own history entry. Measured over the pooled
// connection and over a new TLS connection per command.
// Run it inside a network namespace: scripts/netns-run build/bin/bench_command_bench [pooled] [fresh]

#include "bench_support.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/platform_channel.h"
#include "core/preferences_store.h"
#include "core/tls_identity.h"
#include "i18n/translations.h"
#include "net/api_clients.h"
#include "net/fingerprint_registry.h"
#include "net/http_server.h"
#include "protocol/command_client.h"
#include "protocol/media_controller.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_events_notifier.h"
#include "protocol/server_notifier.h"
#include "protocol/url_launcher.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace couchwave;

namespace {

// No series runs longer than this, whatever its count.
constexpr qint64 kSeriesLimitMs = 60'000;

// Answers every media key at once, as a host with a player would.
class InstantHost final : public PlatformChannelHandler
{
public:
    QCoro::Task<ChannelResult> handle(QString method, QVariantMap) override
    {
        if (method == QLatin1String("getMediaState"))
            co_return ChannelResult::value(QVariantMap{{QStringLiteral("ts"), qint64(1'700'000'000'000)},
                {QStringLiteral("playbackState"), QStringLiteral("playing")}});
        co_return ChannelResult::value(true);
    }
};

class NoUrls final : public UrlLauncher
{
public:
    QCoro::Task<bool> launch(QUrl) override { co_return false; }
};

class NoScreens final : public PairingSurface
{
public:
    QCoro::Task<bool> confirmPairing(Device) override { co_return false; }
    void showNotice(QString, bool) override {}
    QCoro::Task<bool> refreshNearbyDevice(Device) override { co_return false; }
};

Translations english()
{
    return Translations(AppLocale::en, englishTable());
}

// One side's stores in a folder of its own.
struct Stores
{
    QTemporaryDir folder;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(folder.filePath(QStringLiteral("p.json")));
    FavoriteDevicesNotifier favorites{*store};
    HistoryNotifier history{*store, [] { return HistorySettings{}; }};
    NetworkLogNotifier log;
};

struct Figures
{
    double p50Ms = 0;
    double p99Ms = 0;
    int done = 0;
    int failures = 0;
};

Figures summarise(std::vector<qint64> nanos, int failures)
{
    Figures figures;
    figures.failures = failures;
    figures.done = int(nanos.size());
    const bench::Latency latency = bench::latencyOf(std::move(nanos));
    figures.p50Ms = latency.p50Ms;
    figures.p99Ms = latency.p99Ms;
    return figures;
}

QCoro::Task<Figures> measure(CommandClient& client, ApiClients& clients, const Device& target, int count, bool fresh)
{
    std::vector<qint64> nanos;
    nanos.reserve(size_t(count));
    int failures = 0;
    QElapsedTimer series;
    series.start();
    for (int i = 0; i < count && series.elapsed() < kSeriesLimitMs; ++i) {
        if (fresh)
            clients.commandHttp().closeAll();
        QElapsedTimer one;
        one.start();
        try {
            auto sent = client.sendMediaAction(i % 2 ? MediaAction::next : MediaAction::playPause, target);
            co_await sent;
            nanos.push_back(one.nsecsElapsed());
        } catch (const std::exception&) {
            ++failures;
        }
    }
    co_return summarise(std::move(nanos), failures);
}

void print(const char* name, const Figures& figures)
{
    std::printf("%-44s p50 %8.3f ms   p99 %8.3f ms   commands %d   failures %d\n", name, figures.p50Ms,
        figures.p99Ms, figures.done, figures.failures);
}

QCoro::Task<void> run(int pooledCount, int freshCount)
{
    const StoredSecurityContext receiverIdentity = generateSecurityContext(QStringLiteral("Couchwave"));
    const StoredSecurityContext senderIdentity = generateSecurityContext(QStringLiteral("Couchwave"));

    // The receiver: its stores, host, media routes and server.
    Stores receiver;
    ServerEventsNotifier events;
    InstantHost host;
    PlatformChannel channel(&host);
    NativeMediaBridge bridge(channel);
    NoUrls urls;
    ServerLimiters limiters(SystemClock::instance());
    MediaController media(MediaControllerParts{receiver.history, events, receiver.favorites, receiver.log, bridge,
        urls, [] { return MediaLibrarySettings{}; }, &english});
    HttpRouter router;
    media.registerRoutes(router, limiters);
    HttpServer server(std::move(router), sslCertificate(receiverIdentity), sslPrivateKey(receiverIdentity));
    server.bind(0);

    // The sender and its client.
    Stores sender;
    ApiClients clients(senderIdentity, std::make_shared<FingerprintRegistry>());
    NoScreens screens;
    Device me;
    CommandClient client(CommandClientParts{sender.favorites, sender.history, sender.log, clients,
        [&me] { return me; }, screens, &english});

    // Both sides' records of an approved pairing.
    FavoriteDevice atReceiver;
    atReceiver.id = QStringLiteral("0123456789abcdef0123456789abcdef");
    atReceiver.fingerprint = senderIdentity.certificateHash;
    atReceiver.ip = QStringLiteral("127.0.0.1");
    atReceiver.alias = QStringLiteral("Sender");
    atReceiver.pairId = QStringLiteral("fedcba9876543210fedcba9876543210");
    FavoriteDevice atSender = atReceiver;
    atSender.id = *atReceiver.pairId;
    atSender.pairId = atReceiver.id;
    atSender.fingerprint = receiverIdentity.certificateHash;
    atSender.port = server.port();
    atSender.alias = QStringLiteral("Receiver");
    auto savedAtReceiver = receiver.favorites.save(atReceiver);
    co_await savedAtReceiver;
    auto savedAtSender = sender.favorites.save(atSender);
    co_await savedAtSender;
    const Device target = deviceFromFavorite(atSender, QStringLiteral("127.0.0.1"));

    std::printf("Full media command on loopback, history on both sides (%d pooled, %d over new connections)\n",
        pooledCount, freshCount);
    auto pooled = measure(client, clients, target, pooledCount, false);
    print("sender -> route -> host answer, pooled", co_await pooled);
    auto fresh = measure(client, clients, target, freshCount, true);
    print("sender -> route -> host answer, new TLS each", co_await fresh);
    server.closeForcibly();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The per-command log lines would measure the console, not the command.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    const int pooled = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 20'000) : 1'000;
    const int fresh = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 5'000) : 200;
    return bench::runToEnd(app, run(pooled, fresh));
}
