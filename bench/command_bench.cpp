// Latency of one full media command on loopback: the sender's command client, the
// receiver's media route and its history and notice, the host's answer (an instant stand-in
// for the Linux handler) and the sender's own history entry. Measured over the pooled
// connection and over a new TLS connection per command. Beside the pooled commands, the
// info route on the same pooled connection: a request that touches no storage, so the
// ratio shows what a command costs beyond the round trip itself.
// Run it inside a network namespace: scripts/netns-run build/bin/bench_command_bench [pooled] [fresh]

#include "bench_support.h"

#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/platform_channel.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "core/tls_identity.h"
#include "discovery/probe_client.h"
#include "i18n/translation_settings.h"
#include "net/api_clients.h"
#include "net/api_route.h"
#include "net/fingerprint_registry.h"
#include "net/http_server.h"
#include "protocol/command_client.h"
#include "protocol/media_controller.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_events_notifier.h"
#include "protocol/server_notifier.h"
#include "protocol/this_device_notifier.h"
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

// The history's default depth, which both sides' histories are filled to.
constexpr int kHistoryDepth = 200;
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

// One side's stores in a folder of its own.
struct Stores
{
    SystemClock clock;
    QTemporaryDir folder;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(folder.filePath(QStringLiteral("p.json")));
    FavoriteDevicesNotifier favorites{*store};
    HistoryNotifier history{*store, [] { return HistorySettings{}; }, clock};
    NetworkLogNotifier log{clock};
    // As a first start has them; the benchmark sends no file commands.
    TranslationSettings texts;
    SettingsNotifier settings{*store, texts};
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

struct Series
{
    Figures commands;
    // The info route, one request after each command, when asked for.
    Figures info;
};

QCoro::Task<Series> measure(CommandClient& client, ApiClients& clients, const Device& target, int count, bool fresh,
    bool withInfo)
{
    std::vector<qint64> nanos;
    std::vector<qint64> infoNanos;
    nanos.reserve(size_t(count));
    int failures = 0;
    int infoFailures = 0;
    const QUrl infoUrl = apiUrl(ApiRoute::info, target.ip, target.port);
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
        if (!withInfo)
            continue;
        one.start();
        try {
            auto asked = clients.commandHttp().send(ApiRequest::get(infoUrl));
            const ApiResponse answer = co_await asked;
            if (answer.status == 200)
                infoNanos.push_back(one.nsecsElapsed());
            else
                ++infoFailures;
        } catch (const std::exception&) {
            ++infoFailures;
        }
    }
    co_return Series{summarise(std::move(nanos), failures), summarise(std::move(infoNanos), infoFailures)};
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
    SystemClock clock;

    // The receiver: its stores, host, media routes and server.
    Stores receiver;
    ServerEventsNotifier events;
    InstantHost host;
    PlatformChannel channel(&host);
    NativeMediaBridge bridge(channel, clock);
    NoUrls urls;
    MediaIdTable mediaIds;
    ServerLimiters limiters(clock);
    // English.
    const TranslationSettings texts;
    MediaController media(
        receiver.history, events, receiver.favorites, receiver.log, mediaIds, bridge, urls, receiver.settings, texts);
    HttpRouter router;
    media.registerRoutes(router, limiters);
    // The info answer as the device routes give it, without their rate limit and discovery.
    const QByteArray infoAnswer = toJsonBytes(thisDeviceRegisterDto(QStringLiteral("Receiver"), 41286,
        readDeviceRawInfo(), receiverIdentity.certificateHash, std::nullopt));
    router.get(apiPath(ApiRoute::info), [infoAnswer](HttpRequest) -> QCoro::Task<HttpResponse> {
        co_return HttpResponse::json(200, infoAnswer);
    });
    HttpServer server(std::move(router), sslCertificate(receiverIdentity), sslPrivateKey(receiverIdentity));
    server.bind(0);

    // The sender and its client.
    Stores sender;
    ApiClients clients(senderIdentity, std::make_shared<FingerprintRegistry>(clock));
    NoScreens screens;
    const ThisDeviceNotifier me([] { return Device(); }, {});
    CommandClient client(sender.favorites, sender.history, sender.log, clients, me, screens, texts, clock);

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

    // Both histories at the default depth from the start, as on a device in use.
    for (Stores* side : {&receiver, &sender}) {
        for (int i = 0; i < kHistoryDepth; ++i)
            (void)side->history.record({.command = MediaAction::next, .direction = MediaHistoryDirection::incoming,
                .result = MediaHistoryResult::performed, .ip = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250)});
        auto settled = side->history.mutate([](const MediaHistoryEntry&) { return false; });
        co_await settled;
    }

    std::printf("Full media command on loopback, history of %d entries on both sides (%d pooled, %d over new "
                "connections)\n",
        kHistoryDepth, pooledCount, freshCount);
    auto pooled = measure(client, clients, target, pooledCount, false, true);
    const Series pooledSeries = co_await pooled;
    print("sender -> route -> host answer, pooled", pooledSeries.commands);
    print("info route, same pooled connection", pooledSeries.info);
    if (pooledSeries.info.p50Ms > 0)
        std::printf("%-44s %.2fx (p50 command / p50 info)\n", "command vs info, pooled",
            pooledSeries.commands.p50Ms / pooledSeries.info.p50Ms);
    auto fresh = measure(client, clients, target, freshCount, true, false);
    const Series freshSeries = co_await fresh;
    print("sender -> route -> host answer, new TLS each", freshSeries.commands);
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
