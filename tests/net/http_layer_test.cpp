/*
 * Runs the HTTP server and the API client against each other over TLS on loopback. A fake clock
 * drives the fingerprint registry, while real timers drive the connection limits. The HttpLayer
 * fixture starts a server with the alpha identity and routes that report the caller's port,
 * fingerprint, address or body length. It also has /hang routes that wait on the shared one-shot
 * until a test sets it, and TearDown closes that one-shot so a waiting handler is released. Tests
 * go through ApiClient via call and failure, or write raw HTTP over a TLS or plain socket to probe
 * routing, size limits, pinning, time limits, connection caps and cipher suites.
 */
#include "core/certificate_fingerprint.h"
#include "net/api_client.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"

#include "protocol/tls_test_peer.h"
#include "support/case_name.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/test_identities.h"

#include <QCoroTimer>
#include <QJsonObject>
#include <QSslCipher>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// A server with the alpha identity and a few routes that report what they were given,
// called by a client with the beta identity.
class HttpLayer : public ::testing::Test
{
protected:
    // Both clients share one registry on the fake clock, so expectations set through registry
    // reach the probe's unpinned requests. client is built without the fourth argument the probe
    // is given.
    void SetUp() override
    {
        alpha = test::testIdentity(QStringLiteral("alpha"));
        beta = test::testIdentity(QStringLiteral("beta"));
        startServer({});
        registry = std::make_shared<FingerprintRegistry>(clock);
        client = std::make_unique<ApiClient>(beta, registry, ApiClientLimits{2s, 2s, 2s});
        probe = std::make_unique<ApiClient>(beta, registry, ApiClientLimits{2s, 2s, 2s}, UnpinnedRequests::takeExpected);
    }

    // Builds a new router and server on a free port and stores that port. Tests that need other
    // limits reset the server and call this again, so url and raw follow the new port.
    void startServer(HttpServerLimits limits)
    {
        HttpRouter router;
        // Reports the caller's source port, certificate fingerprint and address. Equal ports tell
        // a test that two requests shared one connection.
        router.get(QStringLiteral("/velkor/remote/info"), [](HttpRequest request) -> QCoro::Task<HttpResponse> {
            co_return jsonResponse(200, QJsonObject{{QStringLiteral("port"), int(request.peerPort)},
                                                    {QStringLiteral("fingerprint"), request.peerFingerprint},
                                                    {QStringLiteral("address"), clientAddress(request)}});
        });
        // {action} takes exactly one path segment: the route table shows /media/ and /media/a/b
        // answered 404, and a query string is left out of the parameter.
        router.post(QStringLiteral("/velkor/remote/media/{action}"), [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
            ++commandsReceived;
            co_return jsonResponse(200, QJsonObject{{QStringLiteral("action"), request.pathParameter}});
        });
        // The method decides between the two patterns: a POST of /media/state reaches the action
        // route with action "state", while GET and HEAD reach this one.
        router.get(QStringLiteral("/velkor/remote/media/state"), [](HttpRequest) -> QCoro::Task<HttpResponse> {
            co_return jsonResponse(200, QJsonObject{{QStringLiteral("state"), true}});
        });
        router.post(QStringLiteral("/echo"), [](HttpRequest request) -> QCoro::Task<HttpResponse> {
            // An empty result stands for a body over the limit and is answered 413. That is how
            // the chunked body of 5 × 0x4000 = 81 920 bytes ends, while exactly 65 536 bytes still
            // passes.
            const auto text = readRequestBody(request);
            if (!text)
                co_return jsonResponse(413, QStringLiteral("Request body too large"));
            co_return jsonResponse(200, QJsonObject{{QStringLiteral("length"), int(text->size())}});
        });
        // Counts the handlers entered, so tests can wait until requests are really being served.
        // It then parks on hang until a test sets it or TearDown closes it.
        router.add("GET", QStringLiteral("/hang"), [this](HttpRequest) -> QCoro::Task<HttpResponse> {
            ++hangsEntered;
            auto waiting = hang.wait();
            co_await waiting;
            co_return jsonResponse(200);
        });
        // Never reads its body, so a large upload stalls once the socket buffers fill; the
        // send-limit test relies on that.
        router.add("POST", QStringLiteral("/hang"), [this](HttpRequest) -> QCoro::Task<HttpResponse> {
            auto waiting = hang.wait();
            co_await waiting;
            co_return jsonResponse(200);
        });
        server = std::make_unique<HttpServer>(std::move(router), alpha.certificate, alpha.privateKey, limits);
        server->bind(0);
        // Kept apart from the server, so url and raw still point at the old port after
        // server.reset().
        port = server->port();
    }

    void TearDown() override { hang.close(); }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path));
    }

    // The answer, whatever its status.
    ApiResponse call(ApiRequest request, ApiClient* via = nullptr)
    {
        // Turns a non-2xx answer carried inside RequestError back into an ApiResponse, so tests
        // compare statuses directly. Only errors with no answer at all count as test failures, and
        // they yield a default response.
        try {
            return runTask((via ? *via : *client).send(std::move(request)));
        } catch (const RequestError& error) {
            if (error.answer())
                return *error.answer();
            ADD_FAILURE() << "request failed: " << error.what();
            return {};
        }
    }

    // The mirror of call: returns the error a request ends in. If the request succeeds, it records
    // a failure and returns a placeholder Cancelled error.
    RequestError failure(ApiClient& via, ApiRequest request)
    {
        try {
            runTask(via.send(std::move(request)));
        } catch (const RequestError& error) {
            return error;
        }
        ADD_FAILURE() << "request succeeded";
        return RequestError(RequestError::Kind::Cancelled, {});
    }

    // Opens one new TLS connection per call. head is set for HEAD requests, whose answers declare
    // a length but carry no body.
    test::RawAnswer raw(const QByteArray& bytes, bool head = false)
    {
        test::RawTlsConnection connection;
        EXPECT_TRUE(runTask(connection.open(port)));
        return runTask(connection.exchange(bytes, head));
    }

    test::FakeClock clock;
    TlsCredentials alpha;
    TlsCredentials beta;
    std::unique_ptr<HttpServer> server;
    quint16 port = 0;
    std::shared_ptr<FingerprintRegistry> registry;
    std::unique_ptr<ApiClient> client;
    // A discovery probe: its unpinned requests take what the registry expects.
    std::unique_ptr<ApiClient> probe;
    OneShot<bool> hang;
    int commandsReceived = 0;
    int hangsEntered = 0;
};

// One raw request with the exact status, content type and body expected; the body is empty for
// HEAD.
struct RouteCase
{
    const char* method;
    const char* path;
    int status;
    const char* contentType;
    const char* body;
};

class RouteTable : public HttpLayer, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(RouteTable, AnswersByMethodAndExactPath)
{
    const RouteCase& c = GetParam();
    // HEAD is read as head-only, so the expected body is empty while status and content type still
    // match the GET route.
    const bool head = QByteArrayView(c.method) == "HEAD";
    // Content-Length: 0 goes on every case, so each POST carries a complete empty body.
    const auto answer = raw(QByteArray(c.method) + ' ' + c.path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", head);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("content-type").value_or(""), QByteArray(c.contentType));
    EXPECT_EQ(answer.body, QByteArray(c.body));
}

// Matching is exact. A trailing slash, an empty or extra segment, or the wrong method gives 404
// with a plain-text body, while a query string is ignored.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteTable,
    ::testing::Values(
        RouteCase{"GET", "/velkor/remote/nothing", 404, "text/plain; charset=utf-8", "Route not found"},
        RouteCase{"GET", "/velkor/remote/media/play-pause", 404, "text/plain; charset=utf-8", "Route not found"},
        RouteCase{"POST", "/velkor/remote/info", 404, "text/plain; charset=utf-8", "Route not found"},
        RouteCase{"GET", "/velkor/remote/info/", 404, "text/plain; charset=utf-8", "Route not found"},
        RouteCase{"POST", "/velkor/remote/media/", 404, "text/plain; charset=utf-8", "Route not found"},
        RouteCase{"POST", "/velkor/remote/media/a/b", 404, "text/plain; charset=utf-8", "Route not found"},
        RouteCase{"POST", "/velkor/remote/media/state", 200, "application/json", R"({"action":"state"})"},
        RouteCase{"POST", "/velkor/remote/media/play-pause?x=1", 200, "application/json", R"({"action":"play-pause"})"},
        RouteCase{"GET", "/velkor/remote/media/state", 200, "application/json", R"({"state":true})"},
        RouteCase{"HEAD", "/velkor/remote/media/state", 200, "application/json", ""},
        RouteCase{"HEAD", "/velkor/remote/media/play-pause", 404, "text/plain; charset=utf-8", ""}),
    [](const auto& p) { return test::caseName(std::string(p.param.method) + p.param.path); });

// The HEAD answer declares the length the GET body would have: 14 bytes for {"state":true}.
TEST_F(HttpLayer, HeadKeepsTheGetAnswersLength)
{
    const auto answer = raw("HEAD /velkor/remote/media/state HTTP/1.1\r\nHost: x\r\n\r\n", true);
    EXPECT_EQ(answer.header("content-length").value_or(""), QByteArray::number(QByteArray(R"({"state":true})").size()));
}

TEST_F(HttpLayer, DeclaredBodyOverTheLimitIsAnsweredWithoutBeingRead)
{
    test::RawTlsConnection connection;
    ASSERT_TRUE(runTask(connection.open(port)));
    // Only the head is sent: an answer proves the body was never waited for.
    const auto answer = runTask(connection.exchange(
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 65537\r\n\r\n"));
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body, QByteArray(R"({"message":"Request body too large"})"));
    // After the early 413, the server closes the connection rather than keep it open with an
    // unread body still due.
    EXPECT_TRUE(runTask(connection.waitClosed(2s)));
}

TEST_F(HttpLayer, BodyOfExactlyTheLimitIsAccepted)
{
    // Exactly 65 536 bytes is accepted; the test above shows one byte more is refused.
    const auto answer = call(ApiRequest::postJson(url(QStringLiteral("/echo")), QByteArray(65'536, 'a')));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.data.toObject().value(QStringLiteral("length")).toInt(), 65'536);
}

TEST_F(HttpLayer, ChunkedBodyReadPastTheLimitIsTooLarge)
{
    QByteArray request = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Five chunks of 16 384 bytes make 81 920 bytes, past 65 536. With no Content-Length declared,
    // the limit can only trip while the chunks are read.
    for (int i = 0; i < 5; ++i)
        request += "4000\r\n" + QByteArray(0x4000, 'b') + "\r\n";
    request += "0\r\n\r\n";
    EXPECT_EQ(raw(request).status, 413);
}

TEST_F(HttpLayer, InvalidUtf8IsAnInternalErrorAndTheServerKeepsRunning)
{
    // The 0xff byte between a and b is not valid UTF-8. The call that follows shows that one bad
    // request leaves the server serving.
    const auto answer = raw("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\na\xff" "b");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.header("content-type").value_or(""), "text/plain; charset=utf-8");
    EXPECT_EQ(answer.body, "Internal Server Error");
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/media/state")))).status, 200);
}

TEST_F(HttpLayer, OversizedHeadsAreRefused)
{
    // One header of 17 KiB is too large on its own.
    const QByteArray bigHeader = "X-Big: " + QByteArray(17 * 1024, 'c') + "\r\n";
    EXPECT_EQ(raw("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n" + bigHeader + "\r\n").status, 431);
    QByteArray many;
    // Sixty-five tiny headers are refused as well, so their count is limited apart from their
    // size. The last request shows an ordinary head still passes.
    for (int i = 0; i < 65; ++i)
        many += "X-H" + QByteArray::number(i) + ": v\r\n";
    EXPECT_EQ(raw("GET /velkor/remote/info HTTP/1.1\r\n" + many + "\r\n").status, 431);
    EXPECT_EQ(raw("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
}

TEST_F(HttpLayer, KeepAliveServesRequestsOneAfterAnother)
{
    test::RawTlsConnection connection;
    ASSERT_TRUE(runTask(connection.open(port)));
    // Two requests in one write: the second is answered after the first.
    connection.socket()->write("POST /velkor/remote/media/next HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
                               "POST /velkor/remote/media/mute HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    // Both answers come back in order on the one connection, so the bytes after the first request
    // are kept and served, not dropped.
    EXPECT_EQ(runTask(connection.readAnswer()).body, R"({"action":"next"})");
    EXPECT_EQ(runTask(connection.readAnswer()).body, R"({"action":"mute"})");
}

// A client that keeps connections serves the endpoint's next request on the same one; one
// that does not asks the server to close it and holds nothing once the answer is in.
TEST_F(HttpLayer, AClientKeepsItsConnectionsOnlyWhenAskedTo)
{
    for (const bool keep : {true, false}) {
        ApiClient via(beta, registry, ApiClientLimits{5s, 5s, 5s, keep});
        const ApiResponse first = call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))), &via);
        EXPECT_EQ(first.status, 200);
        // openConnections counts the client's pooled connections to the endpoint. With keep false
        // it is 0 as soon as the answer is in, and the server's count follows once it sees the
        // close.
        EXPECT_EQ(via.openConnections(QStringLiteral("127.0.0.1"), port), keep ? 1 : 0) << keep;
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == (keep ? 1 : 0); }, 10'000)) << keep;
        EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))), &via).status, 200);
        EXPECT_EQ(via.openConnections(QStringLiteral("127.0.0.1"), port), keep ? 1 : 0) << keep;
        // An endpointCount of 0 shows that a client not keeping connections drops the endpoint
        // entry too, not only its sockets.
        EXPECT_EQ(via.endpointCount(), keep ? 1 : 0) << keep;
    }
}

// Reading the credentials starts the TLS library: a client made before the first frame
// leaves that to its first request, and reads them once.
TEST_F(HttpLayer, AClientReadsItsCredentialsAtItsFirstRequestOnly)
{
    int reads = 0;
    ApiClient via([&] { ++reads; return beta; }, registry, ApiClientLimits{5s, 5s, 5s, false});
    EXPECT_EQ(reads, 0);
    for (int request = 0; request < 2; ++request) {
        const ApiResponse answer = call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))), &via);
        // Both requests present beta, and with keep false the second one makes a new connection:
        // the credentials read once are reused.
        EXPECT_EQ(answer.data.toObject().value(QStringLiteral("fingerprint")).toString(),
                  certificateFingerprint(beta.certificate));
    }
    EXPECT_EQ(reads, 1);
}

TEST_F(HttpLayer, RoutesSeeTheCallersCertificateAndAddress)
{
    const auto answer = call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))));
    EXPECT_EQ(answer.data.toObject().value(QStringLiteral("fingerprint")).toString(), certificateFingerprint(beta.certificate));
    EXPECT_EQ(answer.data.toObject().value(QStringLiteral("address")).toString(), QStringLiteral("127.0.0.1"));
}

// --- Pinning ---

int callerPort(const ApiResponse& answer)
{
    // The caller's source port as the server saw it. Equal ports across requests mean the requests
    // shared one pooled connection.
    return answer.data.toObject().value(QStringLiteral("port")).toInt();
}

TEST_F(HttpLayer, APinnedRequestAcceptsExactlyItsFingerprint)
{
    const QString alphaFp = certificateFingerprint(alpha.certificate);
    const QString betaFp = certificateFingerprint(beta.certificate);
    // Whatever discovery expects at the endpoint, a pinned request goes by its own pin alone.
    registry->expect(alphaFp, QStringLiteral("127.0.0.1"), port);
    // Pinned to beta while the server presents alpha, so the request is refused before it is sent
    // and commandsReceived stays 0. The registry still records alpha as observed at the endpoint.
    const auto refused = failure(*client,
        ApiRequest::postJson(url(QStringLiteral("/velkor/remote/media/next")), R"({"pairId":"x"})").pinnedTo(betaFp));
    EXPECT_EQ(refused.kind(), RequestError::Kind::CertificateRefused);
    // A refused certificate is classified as "request-failed", not as the "network-error" the
    // timeouts get.
    EXPECT_EQ(classifyRequestError(refused), QStringLiteral("request-failed"));
    EXPECT_EQ(registry->observed(QStringLiteral("127.0.0.1"), port), alphaFp);
    EXPECT_EQ(commandsReceived, 0);

    // 120 001 ms lets the expectation of alpha lapse, and the new one names beta. A request pinned
    // to alpha in upper case still passes, so the pin alone decides and case is ignored.
    clock.advance(120'001);
    registry->expect(betaFp, QStringLiteral("127.0.0.1"), port);
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))).pinnedTo(alphaFp.toUpper())).status, 200);
    // The table is the probes' alone.
    client->closeAll();
    // After closeAll the next unpinned request makes a new handshake. client is no probe, so the
    // expectation of beta does not refuse it.
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info")))).status, 200);
}

TEST_F(HttpLayer, AProbeTakesWhatTheRegistryExpectsAtTheEndpoint)
{
    const QString alphaFp = certificateFingerprint(alpha.certificate);
    // Expecting beta makes the probe refuse alpha. Once alpha is expected as well, within the same
    // 120 s, the probe's request passes.
    registry->expect(certificateFingerprint(beta.certificate), QStringLiteral("127.0.0.1"), port);
    EXPECT_EQ(failure(*probe, ApiRequest::get(url(QStringLiteral("/velkor/remote/info")))).kind(),
              RequestError::Kind::CertificateRefused);
    registry->expect(alphaFp.toUpper(), QStringLiteral("127.0.0.1"), port);
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))), probe.get()).status, 200);
}

TEST_F(HttpLayer, ExpectationExpiresAfter120Seconds)
{
    registry->expect(certificateFingerprint(beta.certificate), QStringLiteral("127.0.0.1"), port);
    // At exactly 120 000 ms the expectation of beta still refuses alpha. At 120 001 it has lapsed,
    // and with nothing expected the probe accepts the server.
    clock.advance(120'000);
    EXPECT_EQ(failure(*probe, ApiRequest::get(url(QStringLiteral("/velkor/remote/info")))).kind(),
              RequestError::Kind::CertificateRefused);
    clock.advance(1);
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))), probe.get()).status, 200);
}

TEST_F(HttpLayer, PooledConnectionIsNeverReusedUnderAnotherPin)
{
    const QString alphaFp = certificateFingerprint(alpha.certificate);
    // Each call returns the source port of the connection it went over.
    const auto info = [this](std::optional<QString> pin) {
        return callerPort(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/info"))).pinnedTo(pin)));
    };
    const int unpinned = info(std::nullopt);
    EXPECT_EQ(info(std::nullopt), unpinned); // pooled and reused under the same (empty) pin
    const int pinned = info(alphaFp);
    // A connection opened without a pin is not reused under a pin: a new one is opened, and each
    // pin then keeps reusing its own.
    EXPECT_NE(pinned, unpinned);
    EXPECT_EQ(info(alphaFp), pinned);
    EXPECT_EQ(info(std::nullopt), unpinned);
}

// --- Client time limits ---

TEST_F(HttpLayer, ConnectLimitFiresWhenTheHandshakeNeverCompletes)
{
    // Accepts TCP but never answers the TLS hello, so the 150 ms connect limit has to cover the
    // handshake, not only the TCP connect.
    test::SilentTcpServer silent;
    const quint16 silentPort = silent.listen();
    ApiClient quick(beta, registry, ApiClientLimits{150ms, 2s, 2s});
    const auto error = failure(quick, ApiRequest::get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(silentPort))));
    EXPECT_EQ(error.kind(), RequestError::Kind::ConnectTimeout);
    EXPECT_EQ(classifyRequestError(error), QStringLiteral("network-error"));
}

TEST_F(HttpLayer, SendLimitFiresWhenThePeerStopsReading)
{
    ApiClient quick(beta, registry, ApiClientLimits{2s, 300ms, 10s});
    // 16 MiB far exceeds the socket buffers, and this handler never reads, so writing stalls. The
    // 300 ms send limit fires long before the 10 s receive limit.
    const auto error = failure(quick, ApiRequest::postJson(url(QStringLiteral("/hang")), QByteArray(16 * 1024 * 1024, 'd')));
    EXPECT_EQ(error.kind(), RequestError::Kind::SendTimeout);
    EXPECT_EQ(classifyRequestError(error), QStringLiteral("network-error"));
}

TEST_F(HttpLayer, ReceiveLimitFiresWhenNoAnswerComes)
{
    ApiClient quick(beta, registry, ApiClientLimits{2s, 2s, 10s});
    auto request = ApiRequest::get(url(QStringLiteral("/hang")));
    request.receiveLimit = 200ms; // the request's own limit replaces the client's
    const auto error = failure(quick, request);
    EXPECT_EQ(error.kind(), RequestError::Kind::ReceiveTimeout);
    EXPECT_EQ(classifyRequestError(error), QStringLiteral("network-error"));
}

TEST_F(HttpLayer, RefusedConnectionIsAConnectionError)
{
    const quint16 closedPort = port;
    // Destroying the server closes its listening port, so the connect is refused at once.
    server.reset();
    const auto error = failure(*client, ApiRequest::get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(closedPort))));
    EXPECT_EQ(error.kind(), RequestError::Kind::ConnectionError);
    EXPECT_EQ(classifyRequestError(error), QStringLiteral("network-error"));
    // A sweep meets many such addresses: none of them is remembered.
    EXPECT_EQ(client->endpointCount(), 0);
}

TEST_F(HttpLayer, AtMostSixConnectionsPerPeer)
{
    // Limits far from the six handshakes made at once, which a sanitized build makes slow:
    // the cap is what is looked at here.
    ApiClient patient(beta, registry, ApiClientLimits{30s, 30s, 30s});
    std::vector<QCoro::Task<ApiResponse>> pending;
    // Every /hang handler waits, so each connection stays busy and the client must open another
    // for each request until it reaches its cap.
    for (int i = 0; i < 8; ++i)
        pending.push_back(patient.send(ApiRequest::get(url(QStringLiteral("/hang")))));
    // Six requests reach their handler; the other two wait for a connection of the six.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hangsEntered == 6; }, 30'000));
    // The pool holds six, and the server counts those same six.
    EXPECT_EQ(patient.openConnections(QStringLiteral("127.0.0.1"), port), 6);
    EXPECT_EQ(server->connectionCount(), 6);
    hang.set(true);
    for (auto& task : pending)
        EXPECT_EQ(runTask(std::move(task)).status, 200);
    // After the release, the two waiting requests use connections from the six, so the pool does
    // not grow past six.
    EXPECT_LE(patient.openConnections(QStringLiteral("127.0.0.1"), port), 6);
}

// --- Server limits and life ---

// Plain sockets that never start TLS, from the given address.
std::unique_ptr<QTcpSocket> silentSocket(const QString& from, quint16 port)
{
    // Binding to a chosen loopback address makes the server count the socket under that address.
    // The connect is not waited for here.
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from));
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

// Runs the event loop for up to 5 s while polling, so sockets and timers keep making progress.
bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 5000);
}

TEST_F(HttpLayer, AtTheCapTheOldestConnectionWithoutARequestGivesWay)
{
    server.reset();
    // A cap of 5 in all and 2 per address. The 60 s handshake limit keeps the silent sockets from
    // timing out during the test.
    startServer(HttpServerLimits{.handshake = 60s, .maxConnections = 5, .maxConnectionsPerAddress = 2});
    auto request = ApiRequest::get(url(QStringLiteral("/hang")));
    request.receiveLimit = 10s;
    auto held = client->send(request); // its head is in: it keeps its place
    ASSERT_TRUE(waitUntil([&] { return hangsEntered == 1; }));
    // The oldest without a request has at least begun TLS; the others have never spoken.
    test::RawTlsConnection speaking;
    ASSERT_TRUE(runTask(speaking.open(port, QHostAddress(QStringLiteral("127.0.0.4")))));
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
        flood.push_back(silentSocket(QString::fromLatin1(from), port));
        const int expected = int(flood.size()) + 2;
        ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == expected; }));
    }

    // This sixth connection needs a place. flood[0], the first silent socket, is closed, while the
    // held request, the TLS connection and the two later silent sockets keep their places.
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/media/state")))).status, 200);
    EXPECT_TRUE(waitUntil([&] { return flood[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(flood[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(flood[2]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(speaking.socket()->state(), QAbstractSocket::ConnectedState);
    hang.set(true);
    EXPECT_EQ(runTask(std::move(held)).status, 200);
}

TEST_F(HttpLayer, AtTheCapWithARequestOnEveryConnectionANewOneIsRefused)
{
    server.reset();
    // A cap of 2, with both places held by requests waiting in their handlers, so no connection
    // can give way.
    startServer(HttpServerLimits{.maxConnections = 2});
    auto request = ApiRequest::get(url(QStringLiteral("/hang")));
    request.receiveLimit = 10s;
    auto first = client->send(request);
    auto second = client->send(request);
    ASSERT_TRUE(waitUntil([&] { return hangsEntered == 2; }));
    // The third connection is refused instead of a busy one being closed, and the client sees that
    // refusal as a ConnectionError.
    EXPECT_EQ(failure(*client, ApiRequest::get(url(QStringLiteral("/velkor/remote/media/state")))).kind(),
              RequestError::Kind::ConnectionError);
    hang.set(true);
    EXPECT_EQ(runTask(std::move(first)).status, 200);
    EXPECT_EQ(runTask(std::move(second)).status, 200);
}

TEST_F(HttpLayer, AConnectionOverItsAddressCapIsClosedBeforeAnyTlsWork)
{
    server.reset();
    startServer(HttpServerLimits{.handshake = 60s, .maxConnectionsPerAddress = 2});
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 2; ++i)
        flood.push_back(silentSocket(QStringLiteral("127.0.0.2"), port));
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 2; }));

    QSslSocket third;
    third.setPeerVerifyMode(QSslSocket::VerifyNone);
    third.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    third.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(waitUntil([&] { return third.state() == QAbstractSocket::UnconnectedState; }));
    // No server hello came back: the server never began a handshake.
    EXPECT_TRUE(third.peerCertificate().isNull());
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_EQ(call(ApiRequest::get(url(QStringLiteral("/velkor/remote/media/state")))).status, 200);
}

TEST_F(HttpLayer, AnEarlyAnswerLingersWhileAClientSendsItsWholeBody)
{
    server.reset();
    // The 64 MiB linger budget covers the 16 MiB body. After answering 413 early, the server keeps
    // reading the body until it has all come in, and only then closes.
    startServer(HttpServerLimits{.lingerBytes = 64 * 1024 * 1024});
    // More than the socket buffers hold: a close while it still comes would reset the sender.
    const QByteArray body(16 * 1024 * 1024, 'f');
    const QByteArray request = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::atomic<bool> done{false};
    test::WriteThenReadResult result;
    // The writer blocks until all 16 MiB are written, so it runs on its own thread while this
    // thread keeps the event loop turning for the server.
    std::thread client([&] {
        result = test::writeAllThenRead(port, request);
        done = true;
    });
    const bool finished = waitUntil([&] { return done.load(); });
    client.join();
    ASSERT_TRUE(finished);
    // sentAll means no reset cut the upload short, and the 413 was still read after it.
    EXPECT_TRUE(result.sentAll);
    EXPECT_EQ(result.status, 413);
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
}

struct SuiteCase
{
    const char* cipher; // empty: whatever TLS 1.3 offers
    QSsl::SslProtocol protocol;
    bool accepted;
};

class TlsSuites : public HttpLayer, public ::testing::WithParamInterface<SuiteCase>
{
};

TEST_P(TlsSuites, OnlyEphemeralKeyExchangeWithAeadIsAccepted)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(GetParam().protocol);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // An empty cipher keeps the TLS 1.3 defaults. A named cipher must exist in the local OpenSSL,
    // or the case fails rather than testing nothing.
    if (*GetParam().cipher) {
        const QSslCipher cipher(QString::fromLatin1(GetParam().cipher));
        ASSERT_FALSE(cipher.isNull()) << "this OpenSSL does not offer " << GetParam().cipher;
        tls.setCiphers(QList<QSslCipher>{cipher});
    }
    QSslSocket socket;
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // Waits for either outcome: encrypted means the server took the offered suite, and unconnected
    // means it refused it.
    ASSERT_TRUE(waitUntil([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(socket.isEncrypted(), GetParam().accepted);
}

// On TLS 1.2 only ECDHE with GCM or ChaCha20-Poly1305 is accepted. Static RSA key exchange, CBC
// suites and DHE are refused, even DHE with GCM.
INSTANTIATE_TEST_SUITE_P(
    Suites, TlsSuites,
    ::testing::Values(SuiteCase{"", QSsl::TlsV1_3, true},
                      SuiteCase{"ECDHE-RSA-AES128-GCM-SHA256", QSsl::TlsV1_2, true},
                      SuiteCase{"ECDHE-RSA-AES256-GCM-SHA384", QSsl::TlsV1_2, true},
                      SuiteCase{"ECDHE-RSA-CHACHA20-POLY1305", QSsl::TlsV1_2, true},
                      SuiteCase{"AES128-GCM-SHA256", QSsl::TlsV1_2, false},
                      SuiteCase{"AES256-SHA", QSsl::TlsV1_2, false},
                      SuiteCase{"ECDHE-RSA-AES128-SHA", QSsl::TlsV1_2, false},
                      SuiteCase{"ECDHE-RSA-AES256-SHA384", QSsl::TlsV1_2, false},
                      SuiteCase{"DHE-RSA-AES128-GCM-SHA256", QSsl::TlsV1_2, false}),
    [](const ::testing::TestParamInfo<SuiteCase>& suite) {
        // Test names may not contain hyphens, so each one becomes an underscore.
        std::string name = *suite.param.cipher ? suite.param.cipher : "TLS13";
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A client that falls silent at one step, and a server whose limit for that step is short.
// Its other limits keep their defaults, far beyond what the steps before need on a loaded
// machine.
struct SilentCase
{
    const char* name;
    HttpServerLimits limits;
    enum class Step { Connected, Encrypted, Answered } silentAfter;
};

class SilentConnection : public HttpLayer, public ::testing::WithParamInterface<SilentCase>
{
};

TEST_P(SilentConnection, IsClosedByTheServerTimerOfItsStep)
{
    const SilentCase& c = GetParam();
    server.reset();
    startServer(c.limits);
    test::RawTlsConnection connection;
    // Connected opens TCP only, Encrypted completes TLS and then sends nothing, and Answered
    // completes one request and then goes idle.
    if (c.silentAfter == SilentCase::Step::Connected) {
        ASSERT_TRUE(runTask(connection.openWithoutTls(port)));
    } else {
        ASSERT_TRUE(runTask(connection.open(port)));
        if (c.silentAfter == SilentCase::Step::Answered) {
            EXPECT_EQ(runTask(connection.exchange("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n\r\n")).status, 200);
        }
    }
    // 20 s leaves room above the 200 or 300 ms timer on a loaded machine.
    EXPECT_TRUE(runTask(connection.waitClosed(20s)));
    // The server lets go of a connection before the peer sees it closed.
    EXPECT_EQ(server->connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, SilentConnection,
    ::testing::Values(SilentCase{"NeverStartsTls", {.handshake = 200ms}, SilentCase::Step::Connected},
        SilentCase{"NeverSendsARequest", {.head = 200ms}, SilentCase::Step::Encrypted},
        SilentCase{"StaysIdleAfterAnAnswer", {.idle = 300ms}, SilentCase::Step::Answered}),
    test::NamedCase());

TEST_F(HttpLayer, NoReadTimerRunsWhileAHandlerAwaits)
{
    server.reset();
    // All three read limits are 100 ms, yet the request spends 400 ms in its handler and is still
    // answered.
    startServer(HttpServerLimits{.head = 100ms, .body = 100ms, .idle = 100ms});
    auto request = ApiRequest::get(url(QStringLiteral("/hang")));
    request.receiveLimit = 5s;
    auto pending = client->send(request);
    runTask(QCoro::sleepFor(400ms));
    hang.set(true);
    EXPECT_EQ(runTask(std::move(pending)).status, 200);
}

TEST_F(HttpLayer, StoppingAbortsConnectionsAndDropsLateAnswers)
{
    auto request = ApiRequest::get(url(QStringLiteral("/hang")));
    request.receiveLimit = 5s;
    auto pending = client->send(request);
    runTask(QCoro::sleepFor(100ms));
    // Aborts the open connection while its handler is still waiting on hang.
    server->closeForcibly();
    try {
        runTask(std::move(pending));
        ADD_FAILURE() << "answered after stop";
    } catch (const RequestError& error) {
        EXPECT_EQ(error.kind(), RequestError::Kind::ConnectionError);
    }
    hang.set(true); // the handler finishes now; its answer has nowhere to go
    runTask(QCoro::sleepFor(50ms));
    // The count reaches 0 even though the handler finished after the stop.
    EXPECT_EQ(server->connectionCount(), 0);
}

} // namespace
} // namespace couchwave
