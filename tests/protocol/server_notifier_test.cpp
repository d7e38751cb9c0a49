/*
 * These tests start, restart and stop a `ServerNotifier` against a fake server environment and a
 * fake clock. They check how it names the server, picks the port, probes for readiness, and rolls
 * back on failure. They also cover rate-limit buckets that outlive a restart and overlapping
 * starts that run one after another. `probeOwnServer` and `handOffToRunningInstance` are exercised
 * against the started server to tell this identity's instance from another's. The fixture gives
 * the server a show route that can be made to hang on demand.
 */
#include "net/api_clients.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"
#include "protocol/server_notifier.h"
#include "protocol/single_instance.h"

#include "core/tls_identity.h"
#include "support/fake_clock.h"
#include "support/fake_server_environment.h"
#include "support/free_port.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Hand-off limits a loaded machine cannot miss while the instance answers.
constexpr ApiClientLimits kPatientHandOff{10s, 10s, 10s};

// Built once per process on first use, so the cost of generating a security context is paid once
// for all tests.
const StoredSecurityContext& identityA()
{
    static const StoredSecurityContext identity = generateSecurityContext(QStringLiteral("Couchwave"));
    return identity;
}

// A second context generated under the same name; tests rely on its certificate hash differing
// from identityA's to play a foreign server or client.
const StoredSecurityContext& identityB()
{
    static const StoredSecurityContext identity = generateSecurityContext(QStringLiteral("Couchwave"));
    return identity;
}

// The notifier is the last member, so it is built after the clock and environment it is given, and
// destroyed before them.
class ServerLife : public ::testing::Test
{
protected:
    ServerLife()
    {
        environment.identity = identityA();
        environment.deviceName = QStringLiteral("Test Box");
        // A show route as a running instance has it, which can be told to hang.
        environment.routes = [this](HttpRouter& router, const ServerRun&) {
            // The route answers 200 only when the `token` query value equals
            // `kSingleInstanceToken`, else 403, which is how hand-off tells the expected instance
            // from a stranger.
            router.post(QString::fromLatin1(kShowRoutePath), [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
                if (stuckShow) {
                    auto waiting = showHangs.wait();
                    co_await waiting;
                }
                co_return jsonResponse(
                    request.queryValue(QStringLiteral("token")) == QLatin1String(kSingleInstanceToken) ? 200 : 403);
            });
        };
    }

    void TearDown() override
    {
        // Nothing in the tests completes `showHangs`, so it is closed here before the server is
        // stopped, where a show request may still be waiting on it.
        showHangs.close();
        runTask(notifier.stop());
    }

    test::FakeClock clock;
    test::FakeServerEnvironment environment;
    OneShot<bool> showHangs; // the show route waits for it when `stuckShow`
    bool stuckShow = false;
    ServerNotifier notifier{environment, clock};
};

TEST_F(ServerLife, StartsUnderTheTrimmedAliasOrTheDefaultName)
{
    const int port = test::freeTcpPort();
    // A blank alias trims to empty, so the environment's device name is used instead.
    const auto state = runTask(notifier.start(QStringLiteral("   "), port));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->alias, QStringLiteral("Test Box"));
    EXPECT_EQ(state->port, port);
    EXPECT_EQ(notifier.state(), state);
    EXPECT_EQ(environment.mdnsStarts, 1);

    // A second start changes nothing.
    EXPECT_FALSE(runTask(notifier.start(QStringLiteral("Other"), test::freeTcpPort())));
    EXPECT_EQ(notifier.state()->alias, QStringLiteral("Test Box"));
    EXPECT_EQ(notifier.state()->port, port);
}

TEST_F(ServerLife, TheReadinessProbeLeavesNoConnectionBehind)
{
    const auto state = runTask(notifier.start(QStringLiteral("Desk"), test::freeTcpPort()));
    ASSERT_TRUE(state);
    // Every slot of 127.0.0.1 is free again once the server counts as running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->httpServer->connectionCount() == 0; }, 5000));
}

// Port 0 is out of range; the test expects the server on 41286 instead, with the surrounding
// blanks of " Den " trimmed.
TEST_F(ServerLife, PortOutsideTheRangeServesOnTheDefaultPort)
{
    const auto state = runTask(notifier.start(QStringLiteral(" Den "), 0));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->port, 41286);
    EXPECT_EQ(state->alias, QStringLiteral("Den"));
}

TEST_F(ServerLife, ReadinessProbeGivesUpAfter20AttemptsAndFreesThePort)
{
    // With the fake giving an unexpected 200 answer, every readiness probe fails; the start is
    // expected to give up after 20 info requests, leave no state and release the port.
    environment.answersReady = false;
    const int port = test::freeTcpPort();
    try {
        runTask(notifier.start(QStringLiteral("Desk"), port));
        ADD_FAILURE() << "started";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "HTTPS server did not become ready: Unexpected HTTPS readiness response: 200");
    }
    EXPECT_EQ(environment.infoRequests, 20);
    EXPECT_FALSE(notifier.state());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::AnyIPv4, quint16(port)));
}

TEST_F(ServerLife, BindFailureLeavesTheStateNone)
{
    // Port 0 lets the system pick a port, which this socket then holds so the notifier's bind must
    // fail.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    const int port = occupant.serverPort();
    // The failure (and so the notice) is the system's text; the network log, which the
    // diagnostics page shows, says which port and where to change it.
    try {
        runTask(notifier.start(QStringLiteral("Desk"), port));
        ADD_FAILURE() << "started";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Address already in use");
    }
    EXPECT_FALSE(notifier.state());
    EXPECT_EQ(environment.networkLog,
        QStringList{QStringLiteral("[TCP] Cannot listen on port %1: Address already in use. Another program may use "
                                   "this port; choose another one under Settings, Port (the same on every device)")
                .arg(port)});
}

TEST_F(ServerLife, RateLimitBucketsSurviveARestart)
{
    const int port = test::freeTcpPort();
    ASSERT_TRUE(runTask(notifier.start(QStringLiteral("Desk"), port)));
    // A client with identity B and its own fingerprint registry, counted by the server under
    // 127.0.0.1.
    ApiClients clients(identityB(), std::make_shared<FingerprintRegistry>(clock));
    const QUrl info = apiUrl(QStringLiteral("/velkor/remote/info"), QStringLiteral("127.0.0.1"), port);
    int limited = 0;
    for (int i = 0; i < 60; ++i) { // the readiness probe took one of the 60
        try {
            runTask(clients.probeHttp().send(ApiRequest::get(info)));
        } catch (const RequestError& error) {
            limited += error.answer() && error.answer()->status == 429 ? 1 : 0;
        }
    }
    EXPECT_EQ(limited, 1);

    // The spent budget of 127.0.0.1 outlives the server: the new one's own probe is refused.
    try {
        runTask(notifier.restart(QStringLiteral("Desk"), port));
        ADD_FAILURE() << "restarted";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "HTTPS server did not become ready: Unexpected HTTPS readiness response: 429");
    }
    // One second on the fake clock restores one token, enough for the next readiness probe; plain
    // start works because the failed restart left no server running.
    clock.advance(1'000); // one token back
    EXPECT_TRUE(runTask(notifier.start(QStringLiteral("Desk"), port)));
}

TEST_F(ServerLife, OverlappingStartsRunOneAfterTheOther)
{
    const int port = test::freeTcpPort();
    // All three tasks exist before any runs. Run in order, the first starts "One", the restart
    // replaces it with "Two", and the third start finds a server and gives nothing.
    auto first = notifier.start(QStringLiteral("One"), port);
    auto second = notifier.restart(QStringLiteral("Two"), port);
    auto third = notifier.start(QStringLiteral("Three"), port);
    EXPECT_TRUE(runTask(std::move(first)));
    const auto restarted = runTask(std::move(second));
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->alias, QStringLiteral("Two"));
    EXPECT_FALSE(runTask(std::move(third)));
    EXPECT_EQ(notifier.state()->alias, QStringLiteral("Two"));
}

TEST_F(ServerLife, StopWithoutAServerStillStopsMdnsAndMdnsOffIsNotStarted)
{
    // Called with no server running, yet it is still expected to count one mDNS stop.
    runTask(notifier.stop());
    EXPECT_EQ(environment.mdnsStops, 1);
    environment.settings.mdnsScan = false;
    environment.settings.port = test::freeTcpPort();
    // Takes the port and mDNS choice from the environment's settings; with `mdnsScan` off, no mDNS
    // start is counted.
    const auto state = runTask(notifier.startFromSettings());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->alias, QStringLiteral("Desk"));
    EXPECT_EQ(environment.mdnsStarts, 0);
}

TEST_F(ServerLife, ProbeOwnServerTellsOursFromAnother)
{
    const int port = test::freeTcpPort();
    ASSERT_TRUE(runTask(notifier.start(QStringLiteral("Desk"), port)));
    ApiClients clients(identityB(), std::make_shared<FingerprintRegistry>(clock));
    // Only the certificate hash of the identity the server runs with (A) is reported as our own;
    // B's hash on the same port is not, nor is A's once the server has stopped.
    EXPECT_TRUE(runTask(probeOwnServer(clients.probeHttp(), identityA().certificateHash, port)));
    EXPECT_FALSE(runTask(probeOwnServer(clients.probeHttp(), identityB().certificateHash, port)));
    runTask(notifier.stop());
    EXPECT_FALSE(runTask(probeOwnServer(clients.probeHttp(), identityA().certificateHash, port)));
}

TEST_F(ServerLife, HandOffSucceedsOnlyWithTheRunningInstanceOfThisIdentity)
{
    const int port = test::freeTcpPort();
    // Nothing listens yet, so the hand-off fails even with the default limits.
    EXPECT_FALSE(runTask(handOffToRunningInstance(identityA(), port, clock))); // nobody there
    ASSERT_TRUE(runTask(notifier.start(QStringLiteral("Desk"), port)));
    EXPECT_TRUE(runTask(handOffToRunningInstance(identityA(), port, clock, kPatientHandOff)));
    // A server with another identity is not this application's running instance.
    EXPECT_FALSE(runTask(handOffToRunningInstance(identityB(), port, clock, kPatientHandOff)));
}

TEST_F(ServerLife, AStuckInstanceIsGivenUpAfterTheReceiveLimit)
{
    const int port = test::freeTcpPort();
    ASSERT_TRUE(runTask(notifier.start(QStringLiteral("Desk"), port)));
    stuckShow = true;
    QElapsedTimer timer;
    timer.start();
    // Connect and send keep the patient limits, but receive uses `kHandOffLimits`, so the hung
    // show route ends the hand-off after that limit.
    EXPECT_FALSE(runTask(handOffToRunningInstance(identityA(), port, clock,
        ApiClientLimits{kPatientHandOff.connect, kPatientHandOff.send, kHandOffLimits.receive})));
    // It waited for the answer (1.8 s), then gave up instead of hanging; the upper bound
    // only tells a limit from none, so a loaded machine cannot fail it.
    EXPECT_GE(timer.elapsed(), 1'700);
    EXPECT_LT(timer.elapsed(), 20'000);
}

} // namespace
} // namespace couchwave
