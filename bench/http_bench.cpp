// Throughput and latency of the HTTPS layer on loopback: a paired media-state GET and a small
// JSON POST, over pooled connections and over a new TLS connection per request.
// Run it inside a network namespace: scripts/netns-run build/bin/bench_http_bench

#include "bench_support.h"

#include "core/tls_identity.h"
#include "net/api_clients.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"
#include "protocol/paired_requests.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace couchwave;

namespace {

const QString kPairId = QStringLiteral("0123456789abcdef0123456789abcdef");

HttpRouter benchRoutes(QList<FavoriteDevice> paired)
{
    HttpRouter router;
    router.get(QStringLiteral("/velkor/remote/media/state"), [paired](HttpRequest request) -> QCoro::Task<HttpResponse> {
        const auto sender = findPairedDevice(paired, request.queryValue(QStringLiteral("pairId")).value_or(QString()));
        if (!sender)
            co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
        co_return jsonResponse(200, QJsonObject{{QStringLiteral("ts"), 1'700'000'000'000.0},
                                                {QStringLiteral("playbackState"), QStringLiteral("playing")},
                                                {QStringLiteral("systemMuted"), false},
                                                {QStringLiteral("systemVolume"), 0.5}});
    });
    router.post(QStringLiteral("/velkor/remote/media/{action}"), [paired](HttpRequest request) -> QCoro::Task<HttpResponse> {
        const auto text = readRequestBody(request);
        if (!text)
            co_return jsonResponse(413, QStringLiteral("Request body too large"));
        const QJsonObject body = QJsonDocument::fromJson(text->toUtf8()).object();
        if (!findPairedDevice(paired, body.value(QStringLiteral("pairId")).toString()))
            co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
        co_return jsonResponse(200, QJsonObject{{QStringLiteral("performed"), true}});
    });
    return router;
}

struct Figures
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int failures = 0;
};

Figures summarise(std::vector<qint64> nanos, qint64 totalNanos, int failures)
{
    Figures figures;
    figures.failures = failures;
    if (nanos.empty())
        return figures;
    figures.perSecond = double(nanos.size()) * 1e9 / double(totalNanos);
    const bench::Latency latency = bench::latencyOf(std::move(nanos));
    figures.p50Ms = latency.p50Ms;
    figures.p99Ms = latency.p99Ms;
    return figures;
}

// Sends `count` requests one after another; `fresh` makes a new client (so a new TLS
// connection) for each.
QCoro::Task<Figures> measure(const StoredSecurityContext& identity, ApiRequest request, int count, bool fresh)
{
    auto registry = std::make_shared<FingerprintRegistry>();
    auto pooled = createApiClient(std::chrono::seconds(2), identity, registry, std::chrono::seconds(2));
    std::vector<qint64> nanos;
    nanos.reserve(size_t(count));
    int failures = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        auto client = fresh ? createApiClient(std::chrono::seconds(2), identity, registry, std::chrono::seconds(2)) : nullptr;
        QElapsedTimer one;
        one.start();
        try {
            co_await (client ? *client : *pooled).send(request);
            nanos.push_back(one.nsecsElapsed());
        } catch (const std::exception&) {
            ++failures;
        }
    }
    co_return summarise(std::move(nanos), total.nsecsElapsed(), failures);
}

void print(const char* name, const Figures& figures)
{
    std::printf("%-34s %9.0f req/s   p50 %7.3f ms   p99 %7.3f ms   failures %d\n", name, figures.perSecond,
                figures.p50Ms, figures.p99Ms, figures.failures);
}

QCoro::Task<void> run(int pooledCount, int freshCount)
{
    const StoredSecurityContext server = generateSecurityContext(QStringLiteral("Couchwave"));
    const StoredSecurityContext client = generateSecurityContext(QStringLiteral("Couchwave"));
    FavoriteDevice record = FavoriteDevice::create(kPairId, client.certificateHash, QStringLiteral("127.0.0.1"), 41286,
                                                   QStringLiteral("Bench"), DeviceType::linux, std::nullopt, true, true,
                                                   true, true, true, true);
    record.pairId = QStringLiteral("fedcba9876543210fedcba9876543210");
    HttpServer http(benchRoutes({record}), sslCertificate(server), sslPrivateKey(server));
    http.bind(0);
    QUrl state = apiUrl(QStringLiteral("/velkor/remote/media/state"), QStringLiteral("127.0.0.1"), http.port());
    state.setQuery(QStringLiteral("pairId=") + kPairId);
    const ApiRequest get = ApiRequest::get(state);
    const ApiRequest post = ApiRequest::postJson(
        apiUrl(QStringLiteral("/velkor/remote/media/play-pause"), QStringLiteral("127.0.0.1"), http.port()),
        QByteArray(R"({"pairId":")") + kPairId.toUtf8() + R"(","action":"playPause","ts":1700000000000})");

    std::printf("HTTPS layer on loopback (%d pooled, %d fresh requests each)\n", pooledCount, freshCount);
    print("GET media/state, pooled", co_await measure(client, get, pooledCount, false));
    print("POST media/play-pause, pooled", co_await measure(client, post, pooledCount, false));
    print("GET media/state, new TLS each", co_await measure(client, get, freshCount, true));
    print("POST media/play-pause, new TLS each", co_await measure(client, post, freshCount, true));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pooled = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100'000) : 2'000;
    const int fresh = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 10'000) : 300;
    return bench::runToEnd(app, run(pooled, fresh));
}
