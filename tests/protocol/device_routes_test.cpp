#include "protocol/device_controller.h"

#include "protocol/api_answers.h"
#include "protocol/api_route.h"
#include "protocol/single_instance.h"
#include "support/device_instance.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "tls_test_peer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

const QString kLocalhost = QStringLiteral("127.0.0.1");

struct Reply
{
    int status = 0;
    QJsonObject body;
    QString message() const { return body.value(QStringLiteral("message")).toString(); }
};

QCoro::Task<Reply> callTask(ApiClient& client, ApiRequest request)
{
    Reply reply{-1, {}};
    try {
        auto sending = client.send(std::move(request));
        const ApiResponse answer = co_await sending;
        reply = {answer.status, answer.data.toObject()};
    } catch (const RequestError& error) {
        if (error.answer())
            reply = {error.answer()->status, error.answer()->data.toObject()};
    }
    co_return reply;
}

Reply call(ApiClient& client, ApiRequest request)
{
    return runTask(callTask(client, std::move(request)));
}

QByteArray jsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

RegisterDto describe(int identity, const QString& alias, std::optional<int> port)
{
    RegisterDto dto;
    dto.alias = alias;
    dto.deviceModel = QStringLiteral("Linux");
    dto.deviceType = DeviceType::linux;
    dto.fingerprint = test::deviceIdentity(identity).certificateHash;
    dto.port = port;
    dto.version = QStringLiteral("Q10");
    return dto;
}

FavoriteDevice pairedRecord(const RegisterDto& peer, const QString& alias, bool withPairId = true)
{
    FavoriteDevice record = FavoriteDevice::create(QStringLiteral("00112233445566778899aabbccddeeff"),
        peer.fingerprint, QStringLiteral("10.0.0.9"), 41286, alias, DeviceType::linux, QStringLiteral("Linux"),
        true, true, true, true, true, true);
    if (withPairId)
        record.pairId = QStringLiteral("ffeeddccbbaa99887766554433221100");
    return record;
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 5000);
}

// X is the instance under test; Y (identity 1) calls it with its own certificate, and a
// third device (identity 2) only ever appears as a client or as a claimed fingerprint.
class DeviceRoutes : public testing::Test
{
protected:
    DeviceRoutes()
    {
        x.start();
    }

    QUrl url(ApiRoute route, const QString& query = {}) const
    {
        QUrl u = apiUrl(route, kLocalhost, x.port());
        if (!query.isEmpty())
            u.setQuery(query);
        return u;
    }
    Reply info(const QString& query) { return call(y.clients.probeHttp(), ApiRequest::get(url(ApiRoute::info, query))); }
    Reply hello(const QByteArray& body, ApiClient* from = nullptr)
    {
        return call(from ? *from : y.clients.commandHttp(), ApiRequest::postJson(url(ApiRoute::hello), body));
    }
    QByteArray pairBody(const RegisterDto& info) const
    {
        return toJsonBytes(PairDto{info, QStringLiteral("0123456789abcdef0123456789abcdef")});
    }
    QCoro::Task<Reply> pairTask(const RegisterDto& info, ApiClient* from = nullptr)
    {
        return callTask(from ? *from : y.clients.commandHttp(), ApiRequest::postJson(url(ApiRoute::pair), pairBody(info)));
    }
    Reply pair(const RegisterDto& info, ApiClient* from = nullptr) { return runTask(pairTask(info, from)); }
    bool pairPending() const { return x.server.state() && x.server.state()->pairResponseHandler != nullptr; }

    test::FakeClock clock;
    test::DeviceInstance x{0, QStringLiteral("Desk"), clock};
    test::DeviceInstance y{1, QStringLiteral("Phone"), clock};
    ApiClients third{test::deviceIdentity(2), std::make_shared<FingerprintRegistry>()};
    const RegisterDto yDto = describe(1, QStringLiteral("Phone"), 41999);
    const RegisterDto thirdDto = describe(2, QStringLiteral("Tablet"), 41998);
};

TEST_F(DeviceRoutes, InfoRefusalOrder)
{
    const QString own = QStringLiteral("deviceId=") + x.fingerprint();
    const QString other = QStringLiteral("deviceId=") + y.fingerprint();
    struct Case
    {
        QString query;
        bool discoverable;
        int status;
        const char* message;
    };
    const QList<Case> cases{
        {own, false, 412, "Self-discovered"},
        {other, false, 404, "Not available"},
        {other, true, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        x.nearby.setDiscoverable(c.discoverable);
        const Reply reply = info(c.query);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), QString::fromLatin1(c.message));
    }
    const RegisterDto own200 = fromJson<RegisterDto>(info(other).body);
    EXPECT_EQ(own200, thisDeviceRegisterDto(QStringLiteral("Desk"), x.port(),
        DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}, x.fingerprint(), std::nullopt));
    EXPECT_EQ(own200.version, QStringLiteral("Q10"));
}

TEST_F(DeviceRoutes, InfoCarriesTheGrantsForTheCaller)
{
    FavoriteDevice record = pairedRecord(yDto, QStringLiteral("Phone"));
    record.allowOpenFile = false;
    runTask(x.favorites.save(record));
    EXPECT_FALSE(info(QStringLiteral("deviceId=") + y.fingerprint()).body.value(QStringLiteral("allowOpenFile")).toBool());
    EXPECT_TRUE(info({}).body.value(QStringLiteral("allowOpenFile")).toBool());
}

TEST_F(DeviceRoutes, InfoIsLimitedTo60AMinutePerAddressAndHelloIsNot)
{
    test::RawTlsConnection raw;
    ASSERT_TRUE(runTask(raw.open(quint16(x.port()), QHostAddress(QStringLiteral("127.0.0.2")))));
    const QByteArray get = "GET /velkor/remote/info?deviceId=abc HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 1; i <= 60; ++i)
        ASSERT_EQ(runTask(raw.exchange(get)).status, 200) << i;
    // The limit comes first, even before a caller that is this device itself.
    const QByteArray own = "GET /velkor/remote/info?deviceId=" + x.fingerprint().toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const test::RawAnswer refused = runTask(raw.exchange(own));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, QByteArray(R"({"message":"Too many requests"})"));

    const QByteArray body = toJsonBytes(describe(2, QStringLiteral("Tablet"), 1));
    const QByteArray post = "POST /velkor/remote/hello HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(runTask(raw.exchange(post)).status, 200);
}

TEST_F(DeviceRoutes, InfoAnnounceProbesTheCallerBack)
{
    const QString base = QStringLiteral("deviceId=%1&announce=true").arg(y.fingerprint());
    info(base + QStringLiteral("&port=abc"));
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /INFO from 127.0.0.1:invalid")));
    info(base);
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /INFO from 127.0.0.1:%1").arg(x.port())));
    EXPECT_TRUE(x.nearby.state().devices.isEmpty());

    // The real thing: Y announces itself with its running server's port and is listed.
    const int yPort = y.start();
    EXPECT_TRUE(runTask(y.prober.fetchInfo(kLocalhost, x.port(), true, x.fingerprint())));
    ASSERT_TRUE(waitUntil([&] { return x.nearby.state().devices.contains(kLocalhost); }));
    const Device listed = x.nearby.state().devices.value(kLocalhost);
    EXPECT_EQ(listed.fingerprint, y.fingerprint());
    EXPECT_EQ(listed.port, yPort);
    EXPECT_EQ(listed.alias, QStringLiteral("Phone"));
}

TEST_F(DeviceRoutes, HelloRefusalOrder)
{
    const auto body = [&](std::function<void(QJsonObject&)> change) {
        QJsonObject object = toJson(yDto);
        change(object);
        return jsonBytes(object);
    };
    const QJsonValue ownFingerprint = x.fingerprint();
    struct Case
    {
        const char* name;
        QByteArray body;
        bool discoverable;
        int status;
        const char* message;
    };
    const QList<Case> cases{
        {"not discoverable", "[", false, 404, "Not available"},
        {"too large", QByteArray(65'537, ' '), true, 413, "Request body too large"},
        {"not an object", "[1]", true, 400, "Request body malformed"},
        {"no fingerprint", body([](QJsonObject& o) { o.remove(QStringLiteral("fingerprint")); }), true, 400,
            "Request body malformed"},
        {"own fingerprint", body([&](QJsonObject& o) {
             o[QStringLiteral("fingerprint")] = ownFingerprint;
             o[QStringLiteral("version")] = QStringLiteral("X10");
         }), true, 412, "Self-discovered"},
        {"other version", body([](QJsonObject& o) {
             o[QStringLiteral("version")] = QStringLiteral("R10");
             o[QStringLiteral("port")] = 0;
         }), true, 405, "Not allowed"},
        {"port 0", body([](QJsonObject& o) { o[QStringLiteral("port")] = 0; }), true, 400, "Sender port is invalid"},
        {"port 70000", body([](QJsonObject& o) { o[QStringLiteral("port")] = 70000; }), true, 400,
            "Sender port is invalid"},
        {"no port", body([](QJsonObject& o) { o.remove(QStringLiteral("port")); }), true, 400,
            "Sender port is invalid"},
        {"a later version", body([](QJsonObject& o) { o[QStringLiteral("version")] = QStringLiteral("Q99"); }), true,
            200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x.nearby.setDiscoverable(c.discoverable);
        const Reply reply = hello(c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), QString::fromLatin1(c.message));
    }
}

TEST_F(DeviceRoutes, HelloListsTheCallerAndRefreshesItsRecord)
{
    runTask(x.favorites.save(pairedRecord(yDto, QStringLiteral("Old name"))));
    const int yPort = y.start();
    const auto answered = runTask(y.nearby.connectEndpoint(kLocalhost, x.port(), x.fingerprint()));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->alias, QStringLiteral("Desk"));

    const Device listed = x.nearby.state().devices.value(kLocalhost);
    EXPECT_EQ(listed.fingerprint, y.fingerprint());
    EXPECT_EQ(listed.port, yPort);
    const FavoriteDevice record = *x.favorites.find(y.fingerprint());
    EXPECT_EQ(record.alias, QStringLiteral("Phone"));
    EXPECT_EQ(record.ip, kLocalhost);
    EXPECT_EQ(record.port, yPort);
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /HELLO from Phone, 127.0.0.1: playback true, "
                                            "volume true, open-url true, open-file true, full-screen true")));
}

TEST_F(DeviceRoutes, ForgedHelloIsNeitherListedNorStored)
{
    const FavoriteDevice thirdRecord = pairedRecord(thirdDto, QStringLiteral("Tablet"));
    runTask(x.favorites.save(thirdRecord));
    const int yPort = y.start();
    RegisterDto forged = thirdDto;
    forged.alias = QStringLiteral("Impostor");
    forged.port = yPort;

    // Y's certificate is not the third device's.
    EXPECT_EQ(hello(toJsonBytes(forged)).status, 200);
    // Without a certificate the claim is probed back, and Y's server is not the third device.
    const auto rawHello = [&](const RegisterDto& dto) {
        test::RawTlsConnection raw;
        if (!runTask(raw.open(quint16(x.port()))))
            return 0;
        const QByteArray body = toJsonBytes(dto);
        return runTask(raw.exchange("POST /velkor/remote/hello HTTP/1.1\r\nHost: x\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body)).status;
    };
    EXPECT_EQ(rawHello(forged), 200);
    EXPECT_TRUE(x.nearby.state().devices.isEmpty());
    EXPECT_EQ(x.favorites.find(thirdDto.fingerprint), thirdRecord);

    // The same way, a true claim is believed.
    RegisterDto honest = yDto;
    honest.port = yPort;
    EXPECT_EQ(rawHello(honest), 200);
    EXPECT_EQ(x.nearby.state().devices.value(kLocalhost).fingerprint, y.fingerprint());
}

TEST_F(DeviceRoutes, PairRefusalOrder)
{
    RegisterDto otherVersion = yDto;
    otherVersion.version = QStringLiteral("P10");
    struct Case
    {
        const char* name;
        QByteArray body;
        bool discoverable;
        bool blockUnpaired;
        int status;
        const char* message;
    };
    const QList<Case> cases{
        {"not discoverable", "[", false, false, 404, "Not available"},
        {"too large", QByteArray(65'537, ' '), true, false, 413, "Request body too large"},
        {"malformed", R"({"info":{},"pairId":"x"})", true, false, 400, "Request body malformed"},
        {"no pairId", jsonBytes({{QStringLiteral("info"), toJson(yDto)}}), true, false, 400, "Request body malformed"},
        {"other version", pairBody(otherVersion), true, true, 405, "Not allowed"},
        {"unpaired while blocked", pairBody(yDto), true, true, 404, "Not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x.nearby.setDiscoverable(c.discoverable);
        x.blockUnpaired = c.blockUnpaired;
        const Reply reply = call(y.clients.commandHttp(), ApiRequest::postJson(url(ApiRoute::pair), c.body));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), QString::fromLatin1(c.message));
    }
    EXPECT_TRUE(x.decision.asked.isEmpty());

    // A record without a pair id is not paired either; one with it is shown to the user.
    runTask(x.favorites.save(pairedRecord(yDto, QStringLiteral("Phone"), false)));
    EXPECT_EQ(pair(yDto).status, 404);
    runTask(x.favorites.save(pairedRecord(yDto, QStringLiteral("Phone"))));
    x.decision.answer = test::ScriptedPairingDecision::Answer::decline;
    EXPECT_EQ(pair(yDto).status, 403);
    EXPECT_EQ(x.decision.asked.size(), 1);
}

TEST_F(DeviceRoutes, PairIsLimitedTo10AMinutePerAddressBeforeAnyOtherCheck)
{
    x.nearby.setDiscoverable(false);
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(pair(yDto).status, 404) << i;
    const Reply refused = pair(yDto);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.message(), QStringLiteral("Too many requests"));
    clock.advance(6'000);
    EXPECT_EQ(pair(yDto).status, 404);
}

TEST_F(DeviceRoutes, ApprovedPairingAnswersTheStoredGrantsAndANewId)
{
    x.decision.edit = [](FavoriteDevice& record) { record.allowVolume = false; };
    RegisterDto asking = yDto;
    asking.port = 70000; // no port: taken to be the server's own
    asking.allowOpenUrl = false;
    const Reply reply = pair(asking);
    ASSERT_EQ(reply.status, 200);
    const PairDto answer = fromJson<PairDto>(reply.body);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(answer.pairId).hasMatch()) << answer.pairId.toStdString();
    EXPECT_EQ(answer.info.fingerprint, x.fingerprint());
    EXPECT_FALSE(answer.info.allowVolume);
    EXPECT_TRUE(answer.info.allowPlayback && answer.info.allowOpenUrl && answer.info.allowOpenFile
        && answer.info.allowFullScreen);

    const FavoriteDevice stored = *x.favorites.find(y.fingerprint());
    EXPECT_EQ(stored.id, answer.pairId);
    EXPECT_EQ(stored.pairId, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(stored.ip, kLocalhost);
    EXPECT_EQ(stored.port, x.port());
    EXPECT_FALSE(stored.remoteAllowOpenUrl);
    EXPECT_FALSE(stored.allowVolume);
    EXPECT_FALSE(pairPending());
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /PAIR from Phone, 127.0.0.1: playback true, volume true, "
                                            "open-url false, open-file true")));
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Approved pairing with Phone, 127.0.0.1")));
    EXPECT_EQ(x.windowShown, 1);
}

TEST_F(DeviceRoutes, DeclinedPairingStoresNothing)
{
    x.decision.answer = test::ScriptedPairingDecision::Answer::decline;
    const Reply reply = pair(yDto);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.message(), QStringLiteral("Pairing request declined"));
    EXPECT_TRUE(x.favorites.state().isEmpty());
    EXPECT_FALSE(pairPending());
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Declined pairing with Phone, 127.0.0.1")));
}

TEST_F(DeviceRoutes, OnePendingRequestAtATimeAndEachAnswerReachesItsOwn)
{
    x.decision.answer = test::ScriptedPairingDecision::Answer::closeWithoutAnswer;
    auto first = pairTask(yDto);
    ASSERT_TRUE(waitUntil([&] { return x.decision.asked.size() == 1; }));
    EXPECT_EQ(x.server.state()->pairFingerprint, y.fingerprint());

    const Reply again = pair(yDto);
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.message(), QStringLiteral("Blocked by another session"));
    const Reply other = pair(thirdDto, &third.commandHttp());
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.message(), QStringLiteral("Blocked by another session"));

    const PairingRequest firstRequest = x.decision.asked.first();
    DeviceController::answerPairing(firstRequest, false);
    EXPECT_EQ(runTask(std::move(first)).status, 403);

    auto second = pairTask(thirdDto, &third.commandHttp());
    ASSERT_TRUE(waitUntil([&] { return x.decision.asked.size() == 2; }));
    // The first dialog answering late does not decide the second request.
    DeviceController::answerPairing(firstRequest, true);
    QTest::qWait(50);
    EXPECT_TRUE(pairPending());
    DeviceController::answerPairing(x.decision.asked.last(), false);
    EXPECT_EQ(runTask(std::move(second)).status, 403);
}

TEST_F(DeviceRoutes, UndecidedRequestIsDeclined300SecondsAfterTheDialogClosed)
{
    x.decision.hold = true;
    x.decision.answer = test::ScriptedPairingDecision::Answer::closeWithoutAnswer;
    auto pairing = pairTask(yDto);
    ASSERT_TRUE(waitUntil([&] { return x.decision.asked.size() == 1; }));
    // No limit while the dialog is open.
    clock.advance(600'000);
    QTest::qWait(50);
    EXPECT_TRUE(pairPending());

    x.decision.release.set(true);
    QTest::qWait(50);
    clock.advance(299'000);
    QTest::qWait(50);
    EXPECT_TRUE(pairPending());
    clock.advance(1'000);
    const Reply reply = runTask(std::move(pairing));
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.message(), QStringLiteral("Pairing request declined"));
    EXPECT_FALSE(pairPending());
}

TEST_F(DeviceRoutes, ForgedPairIsRefusedBeforeAnyDialog)
{
    const Reply reply = pair(thirdDto); // sent with Y's certificate
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.message(), QStringLiteral("Not available"));

    // Without a certificate the claim is probed back first, and Y's server is not the third device.
    const int yPort = y.start();
    const auto rawPair = [&](RegisterDto info) {
        info.port = yPort;
        test::RawTlsConnection raw;
        if (!runTask(raw.open(quint16(x.port()))))
            return 0;
        const QByteArray body = pairBody(info);
        return runTask(raw.exchange("POST /velkor/remote/pair HTTP/1.1\r\nHost: x\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body)).status;
    };
    EXPECT_EQ(rawPair(thirdDto), 404);
    EXPECT_TRUE(x.decision.asked.isEmpty());
    EXPECT_TRUE(x.favorites.state().isEmpty());
    EXPECT_FALSE(pairPending());

    // The same way, a true claim reaches the user.
    EXPECT_EQ(rawPair(yDto), 200);
    EXPECT_EQ(x.decision.asked.size(), 1);
    EXPECT_TRUE(x.favorites.find(y.fingerprint()));
}

TEST_F(DeviceRoutes, ShowAnswersOnlyThisInstanceOnLoopback)
{
    EXPECT_TRUE(runTask(handOffToRunningInstance(x.identity, x.port())));
    EXPECT_EQ(x.windowShown, 1);

    const auto show = [&](ApiClient& client, const char* token) {
        QUrl u = url(ApiRoute::show, QStringLiteral("token=") + QString::fromLatin1(token));
        return call(client, ApiRequest{"POST", u, {}, {}, std::nullopt});
    };
    // A foreign certificate with the right token, and our own with a wrong one.
    const Reply foreign = show(y.clients.commandHttp(), kSingleInstanceToken);
    EXPECT_EQ(foreign.status, 403);
    EXPECT_TRUE(foreign.body.isEmpty());
    ApiClients own(x.identity, std::make_shared<FingerprintRegistry>());
    EXPECT_EQ(show(own.commandHttp(), "com.velkor.couchwave.qX").status, 403);

    // Our own certificate from an address that is not loopback.
    HttpRouter router;
    ServerLimiters limiters(clock);
    x.controller.registerRoutes(router, ServerRun{QStringLiteral("Desk"), x.fingerprint(), x.port(), limiters});
    HttpRequest request;
    request.method = "POST";
    request.path = QString::fromLatin1(kShowRoutePath);
    request.query = QUrlQuery(QStringLiteral("token=") + QString::fromLatin1(kSingleInstanceToken));
    request.peerAddress = QHostAddress(QStringLiteral("192.168.1.20"));
    request.peerFingerprint = x.fingerprint();
    const auto match = router.match("POST", request.path);
    ASSERT_TRUE(match);
    EXPECT_EQ(runTask((*match->handler)(request)).status, 403);
    request.peerAddress = QHostAddress::LocalHost;
    EXPECT_EQ(runTask((*match->handler)(request)).status, 200);
    EXPECT_EQ(x.windowShown, 2);
}

} // namespace
} // namespace couchwave
