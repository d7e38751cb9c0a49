#include "net/api_client.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"

#include "protocol/tls_test_peer.h"
#include "support/case_name.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/test_identities.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// A server whose whole table strangers can fill: 9 addresses of 4 connections each are more
// than its 32 places.
constexpr int kPlaces = 32;
constexpr int kPerAddress = 4;
constexpr int kHolderAddresses = 9;

QHostAddress holderAddress(int index)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + index % kHolderAddresses));
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10'000);
}

// How the strangers hold their places.
struct HolderCase
{
    const char* name;
    enum class Way { idleKeepAlive, silent, stuckInHandshake } way;
};

class HostileHolders : public ::testing::TestWithParam<HolderCase>
{
protected:
    void SetUp() override
    {
        alpha = test::testIdentity(QStringLiteral("alpha"));
        HttpRouter router;
        router.get(QStringLiteral("/velkor/remote/info"), [](HttpRequest) -> QCoro::Task<HttpResponse> {
            co_return jsonResponse(200);
        });
        router.get(QStringLiteral("/hang"), [this](HttpRequest) -> QCoro::Task<HttpResponse> {
            auto waiting = hang.wait();
            co_await waiting;
            co_return jsonResponse(200);
        });
        // The time limits far beyond the test: the places are held, not timed out.
        server = std::make_unique<HttpServer>(std::move(router), alpha.certificate, alpha.privateKey,
            HttpServerLimits{.handshake = 600s, .head = 600s, .idle = 600s, .maxConnections = kPlaces,
                .maxConnectionsPerAddress = kPerAddress});
        server->bind(0);
        paired = std::make_unique<ApiClient>(test::testIdentity(QStringLiteral("beta")),
            std::make_shared<FingerprintRegistry>(clock), ApiClientLimits{10s, 10s, 10s, false});
    }
    void TearDown() override { hang.close(); }

    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server->port()).arg(QLatin1String(path)));
    }
    int status(const char* path)
    {
        try {
            return runTask(paired->send(ApiRequest::get(url(path)))).status;
        } catch (const RequestError& error) {
            return error.answer() ? error.answer()->status : -1;
        }
    }

    // A keep-alive client that asks once now and again whenever `repeat` is called, as one
    // that asks every 30 s does.
    void holdIdle(int index)
    {
        auto& held = idle.emplace_back(std::make_unique<test::RawTlsConnection>());
        ASSERT_TRUE(runTask(held->open(server->port(), holderAddress(index))));
        EXPECT_EQ(runTask(held->exchange("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n\r\n")).status, 200);
    }
    // A TCP connection that never speaks, or that sends the first bytes of a TLS record and
    // then nothing.
    void holdRaw(int index, bool beginHandshake)
    {
        auto& held = raw.emplace_back(std::make_unique<QTcpSocket>());
        held->bind(holderAddress(index));
        held->connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(waitUntil([&] { return held->state() == QAbstractSocket::ConnectedState; }));
        if (beginHandshake)
            held->write(QByteArray::fromHex("1603010200"));
    }

    test::FakeClock clock;
    TlsCredentials alpha;
    std::unique_ptr<HttpServer> server;
    std::unique_ptr<ApiClient> paired;
    std::vector<std::unique_ptr<test::RawTlsConnection>> idle;
    std::vector<std::unique_ptr<QTcpSocket>> raw;
    OneShot<bool> hang;
};

TEST_P(HostileHolders, APairedClientsFreshConnectionsAreAllAnswered)
{
    // A request in flight holds its place throughout.
    ApiClient waiting(test::testIdentity(QStringLiteral("beta")), std::make_shared<FingerprintRegistry>(clock),
        ApiClientLimits{10s, 10s, 30s, false});
    auto inFlight = waiting.send(ApiRequest::get(url("/hang")));
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 1; }));

    for (int i = 0; i < kHolderAddresses * kPerAddress; ++i) {
        if (GetParam().way == HolderCase::Way::idleKeepAlive)
            holdIdle(i);
        else
            holdRaw(i, GetParam().way == HolderCase::Way::stuckInHandshake);
    }
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == kPlaces; }));
    if (GetParam().way == HolderCase::Way::idleKeepAlive) {
        // The holders that still have a place ask again: none is new, all are idle.
        for (const auto& held : idle) {
            if (held->socket()->state() == QAbstractSocket::ConnectedState)
                runTask(held->exchange("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n\r\n"));
        }
    }

    for (int request = 0; request < 12; ++request)
        EXPECT_EQ(status("/velkor/remote/info"), 200) << request;
    EXPECT_LE(server->connectionCount(), kPlaces);

    hang.set(true);
    EXPECT_EQ(runTask(std::move(inFlight)).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Holders, HostileHolders,
    ::testing::Values(HolderCase{"IdleKeepAliveFromNineAddresses", HolderCase::Way::idleKeepAlive},
        HolderCase{"SilentConnections", HolderCase::Way::silent},
        HolderCase{"StuckInTheHandshake", HolderCase::Way::stuckInHandshake}),
    test::NamedCase());

} // namespace
} // namespace couchwave
