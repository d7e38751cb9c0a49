// The HTTPS layer against nginx on loopback, in one run: nginx (one worker, TLS, a fixed
// small JSON answer) and our server (in a process of its own, serving the paired media-state
// route) are driven by the same load client, and the figures are printed as ratios to
// nginx's: keep-alive latency, throughput over 8 connections, full handshakes a second (a new
// connection for each request, closed by the caller), and new connections whose one request
// asks the server to close them (Connection: close), 8 at a time, with their latency.
// Then the pressure cases: 300 plain sockets from 20 addresses hold slots and reconnect as
// soon as they are dropped, while a paired caller makes requests; and 288 keep-alive
// connections from 9 addresses hold the table, each repeating a request now and then, while
// a paired caller makes requests on fresh connections (beside the same caller alone).
// Run it inside a network namespace: scripts/netns-run build/bin/bench_http_bench
// (nginx comes with scripts/setup; without it only our own figures are printed).

#include "bench_support.h"
#include "held_connections.h"
#include "tls_load.h"

#include "core/media_records.h"
#include "core/tls_identity.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"
#include "protocol/paired_requests.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace couchwave;
using SteadyClock = std::chrono::steady_clock;

namespace {

const QString kPairId = QStringLiteral("0123456789abcdef0123456789abcdef");
const char* const kAnswer = R"({"playbackState":"playing","systemMuted":false,"systemVolume":0.5,"ts":1700000000000})";
const std::string kTarget = "/velkor/remote/media/state?pairId=" + kPairId.toStdString();
const std::string kRequest = "GET " + kTarget
    + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\nConnection: keep-alive\r\n\r\n";
// A caller that makes one request on a new connection and lets the server end it.
const std::string kClosingRequest = "GET " + kTarget
    + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
constexpr auto kPhase = std::chrono::seconds(2);
constexpr int kRounds = 3;

// --- Our server, in a process of its own as nginx is ---

HttpRouter benchRoutes(QList<FavoriteDevice> paired)
{
    HttpRouter router;
    router.get(QStringLiteral("/velkor/remote/media/state"), [paired](HttpRequest request) -> QCoro::Task<HttpResponse> {
        if (!findPairedDevice(paired, request.queryValue(QStringLiteral("pairId")).value_or(QString())))
            co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
        // Encoded as the media-state route encodes its answer.
        MediaState state;
        state.playbackState = MediaPlaybackState::playing;
        state.systemMuted = false;
        state.systemVolume = 0.5;
        state.ts = 1'700'000'000'000;
        co_return HttpResponse::json(200, toJsonBytes(state));
    });
    return router;
}

int serve(const QString& certificatePath, const QString& keyPath)
{
    // As the application runs without --verbose: a refusal is worth no line.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return 1;
    const QSslCertificate certificate(certificateFile.readAll());
    const QSslKey key(keyFile.readAll(), QSsl::Rsa);
    FavoriteDevice record = FavoriteDevice::create(kPairId, QString(40, QLatin1Char('0')), QStringLiteral("127.0.0.1"),
        41286, QStringLiteral("Bench"), DeviceType::linux, std::nullopt, true, true, true, true, true, true);
    record.pairId = QStringLiteral("fedcba9876543210fedcba9876543210");
    HttpServer http(benchRoutes({record}), certificate, key);
    http.bind(0);
    std::printf("%d\n", int(http.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// --- The servers under test ---

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitListening(int port)
{
    for (int i = 0; i < 100; ++i) {
        const int fd = bench::connectLoopback(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Ends a server gently: nginx's master stops its workers on SIGTERM, not on SIGKILL.
struct StopGently
{
    void operator()(QProcess* process) const
    {
        process->terminate();
        if (!process->waitForFinished(5'000))
            process->kill();
        process->waitForFinished(1'000);
        delete process;
    }
};
using ServerProcess = std::unique_ptr<QProcess, StopGently>;

ServerProcess startOurs(const QString& program, const QString& certificate, const QString& key, int* port)
{
    ServerProcess process(new QProcess);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, {QStringLiteral("--serve"), certificate, key});
    if (!process->waitForReadyRead(10'000))
        return nullptr;
    *port = process->readLine().trimmed().toInt();
    return *port > 0 ? std::move(process) : nullptr;
}

ServerProcess startNginx(const QTemporaryDir& dir, int* port)
{
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (nginx.isEmpty())
        return nullptr;
    *port = freePort();
    const QString d = dir.path();
    QFile conf(d + QStringLiteral("/nginx.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral(R"(worker_processes 1;
daemon off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path %1/body; proxy_temp_path %1/proxy; fastcgi_temp_path %1/fastcgi;
  uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:%2 ssl;
    ssl_certificate %1/server.crt;
    ssl_certificate_key %1/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_tickets off;
    ssl_session_cache off;
    ssl_verify_client optional_no_ca;
    location / { default_type application/json; return 200 '%3'; }
  }
}
)").arg(d).arg(*port).arg(QString::fromLatin1(kAnswer)).toUtf8());
    conf.close();
    ServerProcess process(new QProcess);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(nginx, {QStringLiteral("-p"), d, QStringLiteral("-e"), d + QStringLiteral("/error.log"),
                           QStringLiteral("-c"), conf.fileName()});
    if (!process->waitForStarted(5'000) || !waitListening(*port))
        return nullptr;
    return process;
}

// --- Measures, each driven by the load client ---

// Sequential requests over one connection: their latencies.
bench::Latency keepAliveLatency(const bench::TlsLoadClient& client, int port, int count)
{
    bench::TlsLoadConnection connection(client);
    std::vector<qint64> nanos;
    if (!connection.open(port))
        return {};
    for (int i = 0; i < count; ++i) {
        const auto start = SteadyClock::now();
        if (connection.exchange(kRequest) != 200) {
            if (!connection.open(port))
                break;
            continue;
        }
        nanos.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count());
    }
    return bench::latencyOf(std::move(nanos));
}

enum class Connections {
    kept,     // one keep-alive connection per thread
    fresh,    // a new connection for every request, closed by the caller after its answer
    closing,  // a new connection for every request that asks the server to close it
};

struct Rate
{
    double perSecond = 0;
    // From connect to the whole answer, of every request.
    bench::Latency latency;
};

// `threads` loops for the phase's length.
Rate perSecond(const bench::TlsLoadClient& client, int port, int threads, Connections connections)
{
    const bool fresh = connections != Connections::kept;
    const std::string& request = connections == Connections::closing ? kClosingRequest : kRequest;
    std::atomic<long> done{0};
    std::mutex lock;
    std::vector<qint64> nanos;
    const auto end = SteadyClock::now() + kPhase;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            bench::TlsLoadConnection connection(client);
            std::vector<qint64> mineNanos;
            long mine = 0;
            while (SteadyClock::now() < end) {
                const auto start = SteadyClock::now();
                if ((fresh || !connection.isOpen()) && !connection.open(port))
                    continue;
                if (connection.exchange(request) == 200) {
                    ++mine;
                    mineNanos.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count());
                }
                if (fresh)
                    connection.close();
            }
            done += mine;
            const std::lock_guard hold(lock);
            nanos.insert(nanos.end(), mineNanos.begin(), mineNanos.end());
        });
    }
    for (auto& worker : workers)
        worker.join();
    return {double(done) / std::chrono::duration<double>(kPhase).count(), bench::latencyOf(std::move(nanos))};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Series
{
    std::vector<double> ours;
    std::vector<double> anchor;
    void add(double o, double a) { ours.push_back(o); anchor.push_back(a); }
};

void printSeries(const char* name, const char* unit, const Series& series, bool hasAnchor, const char* target)
{
    const double ours = median(series.ours);
    if (!hasAnchor) {
        std::printf("%-34s ours %10.3f %s\n", name, ours, unit);
        return;
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < series.ours.size(); ++i)
        ratios.push_back(series.anchor[i] > 0 ? series.ours[i] / series.anchor[i] : 0);
    std::printf("%-34s ours %10.3f %s   nginx %10.3f %s   ratio %5.2f (%s)\n", name, ours, unit,
                median(series.anchor), unit, median(ratios), target);
}

// Throughput of 8 accepted connections while one address above its cap reconnects without
// pause, against the same without it.
void perAddressFlood(const bench::TlsLoadClient& client, int port)
{
    const double quiet = perSecond(client, port, 8, Connections::kept).perSecond;
    double loud = 0;
    {
        bench::Flood flood(port, {"127.0.0.40"}, 48);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        loud = perSecond(client, port, 8, Connections::kept).perSecond;
    }
    std::printf("8 connections beside one address reconnecting above its cap: %.0f req/s against %.0f alone (%.2f)\n",
                loud, quiet, quiet > 0 ? loud / quiet : 0);
}

int run(const QString& program)
{
    QTemporaryDir dir;
    const StoredSecurityContext server = generateSecurityContext(QStringLiteral("Couchwave"));
    const StoredSecurityContext caller = generateSecurityContext(QStringLiteral("Couchwave"));
    const QString certificatePath = dir.path() + QStringLiteral("/server.crt");
    const QString keyPath = dir.path() + QStringLiteral("/server.key");
    for (const auto& [path, pem] : {std::pair{certificatePath, sslCertificate(server).toPem()},
                                    std::pair{keyPath, sslPrivateKey(server).toPem()}}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pem);
    }

    int ourPort = 0;
    int nginxPort = 0;
    const auto ours = startOurs(program, certificatePath, keyPath, &ourPort);
    if (!ours) {
        std::fprintf(stderr, "our server did not start\n");
        return 1;
    }
    const auto nginx = startNginx(dir, &nginxPort);
    if (!nginx)
        std::printf("nginx not found or not started: only our own figures (scripts/setup installs nginx)\n");
    const bench::TlsLoadClient client(sslCertificate(caller).toPem().toStdString(),
                                      sslPrivateKey(caller).toPem().toStdString());

    std::printf("HTTPS on loopback, %d rounds, medians; ratio = ours / nginx\n", kRounds);
    Series p50;
    Series p99;
    Series throughput;
    Series handshakes;
    Series closing;
    Series closingP50;
    for (int round = 0; round < kRounds; ++round) {
        const bench::Latency o = keepAliveLatency(client, ourPort, 2'000);
        const bench::Latency a = nginx ? keepAliveLatency(client, nginxPort, 2'000) : bench::Latency{};
        p50.add(o.p50Ms, a.p50Ms);
        p99.add(o.p99Ms, a.p99Ms);
        const auto both = [&](Connections connections) {
            const Rate measured = perSecond(client, ourPort, 8, connections);
            return std::pair{measured, nginx ? perSecond(client, nginxPort, 8, connections) : Rate{}};
        };
        const auto [keptOurs, keptNginx] = both(Connections::kept);
        throughput.add(keptOurs.perSecond, keptNginx.perSecond);
        const auto [freshOurs, freshNginx] = both(Connections::fresh);
        handshakes.add(freshOurs.perSecond, freshNginx.perSecond);
        const auto [closingOurs, closingNginx] = both(Connections::closing);
        closing.add(closingOurs.perSecond, closingNginx.perSecond);
        closingP50.add(closingOurs.latency.p50Ms, closingNginx.latency.p50Ms);
    }
    printSeries("keep-alive GET p50", "ms   ", p50, bool(nginx), "target <= 1.5");
    printSeries("keep-alive GET p99", "ms   ", p99, bool(nginx), "for reading");
    printSeries("8 keep-alive connections", "req/s", throughput, bool(nginx), "target >= 0.8");
    printSeries("full handshakes, 8 at a time", "/s   ", handshakes, bool(nginx), "target >= 0.8");
    printSeries("new conn + request + close, 8", "req/s", closing, bool(nginx), "target >= 0.8");
    printSeries("new conn + request + close, p50", "ms   ", closingP50, bool(nginx), "for reading");

    perAddressFlood(client, ourPort);
    bench::pressure(client, ourPort, kRequest);
    bench::heldKeepAlive(client, ourPort, kRequest);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A holder whose connection the server gave away learns it from a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 4 && QByteArray(argv[1]) == "--serve")
        return serve(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return run(QCoreApplication::applicationFilePath());
}
