#include "discovery/probe_client.h"

#include "../protocol/tls_test_peer.h"
#include "core/certificate_fingerprint.h"
#include "net/api_route.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"
#include "support/device_instance.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/test_identities.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// A peer whose info and hello routes answer whatever the test scripts, and that keeps
// what it was sent.
class ScriptedPeer
{
public:
    // `fingerprint` is declared after `identity`, so by the time its initializer hashes the
    // certificate, `identity` is already built.
    ScriptedPeer()
        : identity(test::testIdentity(QStringLiteral("alpha")))
        , fingerprint(certificateFingerprint(identity.certificate))
    {
        HttpRouter router;
        // One handler serves both routes and captures `this`; `server` is the last member, so it
        // is destroyed first and the handler never outlives the lists it appends to.
        const auto handler = [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
            // Decoded so tests can compare plain text such as "deviceId=…&announce=true" instead
            // of percent escapes.
            queries.append(QUrl::fromPercentEncoding(request.query));
            bodies.append(request.body.bytes);
            // A copy: QCoro moves from an lvalue given to co_return.
            HttpResponse reply = answer;
            co_return reply;
        };
        router.get(apiPath(ApiRoute::info), handler);
        router.post(apiPath(ApiRoute::hello), handler);
        server = std::make_unique<HttpServer>(std::move(router), identity.certificate, identity.privateKey);
        // Port 0 lets the system pick a free port; `port()` reads back the one actually bound.
        server->bind(0);
    }

    // An answer describing `dtoFingerprint` (the peer's own by default).
    void answerWith(std::optional<QString> dtoFingerprint = std::nullopt, std::optional<int> port = 41000,
        bool withType = true)
    {
        RegisterDto dto;
        dto.alias = QStringLiteral("Peer");
        dto.deviceModel = QStringLiteral("Linux");
        // When `withType` is false the DTO's type stays at its default, which the probe must turn
        // into DeviceType::unknown.
        if (withType)
            dto.deviceType = DeviceType::linux;
        // By default the DTO names the certificate's own fingerprint, so the TLS and DTO checks
        // agree and the answer is believed.
        dto.fingerprint = dtoFingerprint.value_or(fingerprint);
        dto.port = port;
        dto.version = QStringLiteral("Q10");
        dto.allow.volume = false;
        // Replaces `answer` for every later request until the next call.
        answer = HttpResponse::json(200, toJsonBytes(dto));
    }

    int port() const { return server->port(); }

    TlsCredentials identity;
    QString fingerprint;
    // The reply until a test scripts one; FailedHelloIsLogged relies on its status and text
    // appearing in the log.
    HttpResponse answer = jsonResponse(404, QStringLiteral("Not available"));
    QStringList queries;
    QList<QByteArray> bodies;
    std::unique_ptr<HttpServer> server;
};

class ProbeClientTest : public testing::Test
{
protected:
    test::FakeClock clock;
    test::DeviceInstance self{0, QStringLiteral("Self"), clock};
    ScriptedPeer peer;
    const QString localhost = QStringLiteral("127.0.0.1");

    // With `expected` left empty the probe checks the answer only against the TLS certificate.
    std::optional<Device> info(std::optional<QString> expected = std::nullopt, bool announce = false)
    {
        return runTask(self.prober.fetchInfo(localhost, peer.port(), announce, expected));
    }
    // Counts entries in the instance's log; tests that compare counts clear it first.
    int logLines() const { return int(self.log.state().size()); }
};

TEST_F(ProbeClientTest, BelievedAnswerBecomesTheDeviceAtTheProbedAddress)
{
    peer.answerWith();
    // The expected fingerprint is passed in upper case, and the probe still accepts it, so that
    // comparison ignores case.
    const auto device = info(peer.fingerprint.toUpper());
    ASSERT_TRUE(device);
    // The address comes from where the probe went, while the port (41000) comes from the DTO and
    // not from the connection.
    EXPECT_EQ(device->ip, localhost);
    EXPECT_EQ(device->port, 41000);
    EXPECT_EQ(device->fingerprint, peer.fingerprint);
    EXPECT_EQ(device->alias, QStringLiteral("Peer"));
    EXPECT_EQ(device->deviceType, DeviceType::linux);
    EXPECT_FALSE(device->allow.volume);
    // Without announce the query carries only this device's fingerprint.
    EXPECT_EQ(peer.queries.last(), QStringLiteral("deviceId=") + self.fingerprint());
}

TEST_F(ProbeClientTest, AnswerWithoutTypeOrWithAPortOutOfRange)
{
    // Port 0, port 70000 and no port all fall back to the port the probe connected to.
    for (const std::optional<int> port : {std::optional(0), std::optional(70000), std::optional<int>()}) {
        peer.answerWith(std::nullopt, port, false);
        const auto device = info();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->port, peer.port());
        EXPECT_EQ(device->deviceType, DeviceType::unknown);
    }
}

TEST_F(ProbeClientTest, AnswersThatAreNotBelievedGiveNoDevice)
{
    // Shaped like a fingerprint (40 characters) but different from the peer's.
    const QString other = QString(40, QLatin1Char('e'));
    struct Case
    {
        const char* name;
        std::function<void()> script;
        std::optional<QString> expected;
        QString logLine; // empty: none
    };
    // The first three cases differ only in which side disagrees: expected versus certificate logs
    // nothing; DTO versus certificate and DTO versus expected each log one line naming both
    // values.
    const QList<Case> cases{
        {"the certificate is not the expected one", [&] { peer.answerWith(); }, other, {}},
        {"the answer names another device than its certificate", [&] { peer.answerWith(other); }, std::nullopt,
            QStringLiteral("[TCP] Certificate fingerprint mismatch from 127.0.0.1: expected DTO %1, observed TLS %2")
                .arg(other, peer.fingerprint)},
        {"the answer names another device than expected", [&] { peer.answerWith(other); }, peer.fingerprint,
            QStringLiteral("[TCP] Device fingerprint mismatch from 127.0.0.1: expected %1, got %2")
                .arg(peer.fingerprint, other)},
        {"a refusal", [&] { peer.answer = jsonResponse(412, QStringLiteral("Self-discovered")); }, std::nullopt, {}},
        {"not JSON", [&] { peer.answer = HttpResponse::plainText(200, QStringLiteral("hello")); }, std::nullopt, {}},
        {"not a RegisterDto", [&] { peer.answer = jsonResponse(200, QStringLiteral("x")); }, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case's count of log lines starts at zero.
        self.log.clear();
        c.script();
        // A registry of its own: what one case expects would pin the next one's connection.
        ApiClients clients(self.identity, std::make_shared<FingerprintRegistry>(clock));
        ProbeClient prober(clients.probeHttp(), self.log, &self.favorites, DeviceInfo{DeviceType::linux,
            QStringLiteral("Linux")}, self.fingerprint(), [] { return ProbeClient::ThisDevice{}; });
        // The fresh prober writes to `self.log`, so `logLines()` sees what this case logged.
        EXPECT_FALSE(runTask(prober.fetchInfo(localhost, peer.port(), false, c.expected)));
        if (c.logLine.isEmpty()) {
            EXPECT_EQ(logLines(), 0);
        } else {
            ASSERT_EQ(logLines(), 1);
            EXPECT_EQ(self.log.state().last().log, c.logLine);
        }
    }
}

TEST_F(ProbeClientTest, AnnouncingSendsThePortOnlyWhileTheServerRuns)
{
    peer.answerWith();
    // Before `self.start()` this device runs no server, so the query carries no port.
    info(std::nullopt, true);
    EXPECT_EQ(peer.queries.last(), QStringLiteral("deviceId=%1&announce=true").arg(self.fingerprint()));
    const int port = self.start();
    info(std::nullopt, true);
    // After start the query gains the port that start returned.
    EXPECT_EQ(peer.queries.last(), QStringLiteral("deviceId=%1&announce=true&port=%2").arg(self.fingerprint()).arg(port));
}

TEST_F(ProbeClientTest, HelloSendsTheGrantsOfThePeersRecord)
{
    peer.answerWith();
    FavoriteDevice record = FavoriteDevice::create(QStringLiteral("0123456789abcdef0123456789abcdef"),
        peer.fingerprint, localhost, peer.port(), QStringLiteral("Peer"), DeviceType::linux, QStringLiteral("Linux"),
        true, false, true, true, true, true);
    // Giving the record a pairId makes it a paired peer's record, so hello sends its grants rather
    // than the defaults.
    record.pairId = QStringLiteral("fedcba9876543210fedcba9876543210");
    runTask(self.favorites.save(record));

    // Reads the body of the most recent request the peer received.
    const auto sent = [&] { return fromJsonBytes<RegisterDto>(peer.bodies.last()); };
    // By fingerprint, by address without one, and for an unpaired peer.
    ASSERT_TRUE(runTask(self.prober.hello(peer.fingerprint, localhost, peer.port())));
    EXPECT_FALSE(sent().allow.volume);
    // Without a fingerprint the record is still found by address and port, so the volume grant
    // stays false.
    ASSERT_TRUE(runTask(self.prober.hello(std::nullopt, localhost, peer.port())));
    EXPECT_FALSE(sent().allow.volume);
    // A fingerprint with no saved record gets every grant set, with no request sent.
    const RegisterDto unpaired = self.prober.ownRegisterDto(QString(40, QLatin1Char('d')), localhost);
    EXPECT_TRUE(unpaired.allow.playback && unpaired.allow.volume && unpaired.allow.openUrl && unpaired.allow.openFile
        && unpaired.allow.fullScreen);

    // These fields come from the last hello body.
    EXPECT_EQ(sent().alias, QStringLiteral("Self"));
    EXPECT_EQ(sent().fingerprint, self.fingerprint());
    EXPECT_EQ(sent().version, QStringLiteral("Q10"));
    EXPECT_EQ(sent().deviceType, DeviceType::linux);
    EXPECT_EQ(sent().deviceModel, QStringLiteral("Linux"));
    EXPECT_TRUE(self.hasLogLine(QStringLiteral("[TCP] Sending /HELLO to 127.0.0.1:%1").arg(peer.port())));
}

TEST_F(ProbeClientTest, FailedHelloIsLogged)
{
    // Nothing scripted, so the peer answers with its default 404.
    EXPECT_FALSE(runTask(self.prober.hello(std::nullopt, localhost, peer.port())));
    EXPECT_EQ(self.log.state().last().log,
        QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1:%1: [404] Not available").arg(peer.port()));
}

TEST_F(ProbeClientTest, AProbeThatEndsAfterItsClientIsGoneTouchesNothing)
{
    test::SilentTcpServer silent;
    const int port = silent.listen();
    auto prober = std::make_unique<ProbeClient>(self.clients.probeHttp(), self.log, &self.favorites,
        DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}, self.fingerprint(), [] { return ProbeClient::ThisDevice{}; });
    // The task is created before the client is destroyed and awaited only afterwards.
    auto helloing = prober->hello(std::nullopt, localhost, port);
    prober.reset();
    EXPECT_FALSE(runTask(std::move(helloing)));
    // Only the line written before sending remains: the ended request adds no failure line.
    ASSERT_EQ(logLines(), 1);
    EXPECT_EQ(self.log.state().last().log, QStringLiteral("[TCP] Sending /HELLO to 127.0.0.1:%1").arg(port));
}

} // namespace
} // namespace couchwave
