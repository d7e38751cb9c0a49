/*
 * Tests of x's device routes: info, hello and show, called through the fixture's clients or raw
 * TLS connections. Several tests list cases in a table, setting discoverability per row, and so
 * pin the order in which refusals are checked. Others check rate limiting per source address,
 * probing back to callers that give a port, and that a hello is listed or stored only when the
 * caller's certificate or a probe back proves the claimed fingerprint. The last test calls a route
 * handler directly through a separate router, to set a peer address that a loopback socket cannot
 * give.
 */
#include "device_routes_fixture.h"

#include "protocol/single_instance.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace couchwave {
namespace {

using test::DeviceRoutes;
using test::Reply;
using test::call;
using test::describe;
using test::jsonBytes;
using test::kLocalhost;
using test::pairedRecord;
using test::runTask;
using test::waitUntil;

TEST_F(DeviceRoutes, InfoRefusalOrder)
{
    // Claiming x's own fingerprint exercises the self-discovery refusal.
    const QString own = QStringLiteral("deviceId=") + x.fingerprint();
    const QString other = QStringLiteral("deviceId=") + y.fingerprint();
    struct Case
    {
        QString query;
        bool discoverable;
        int status;
        const char* message;
    };
    // Row one gets 412 although x is not discoverable, so the self check runs before the
    // discoverability check. Row two gets 404 while hidden, and row three gets 200 once
    // discoverable.
    const QList<Case> cases{
        {own, false, 412, "Self-discovered"},
        {other, false, 404, "Not available"},
        {other, true, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // Discoverability persists between rows, so each row sets it.
        x.nearby.setDiscoverable(c.discoverable);
        const Reply reply = info(c.query);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), QString::fromLatin1(c.message));
    }
    // x is still discoverable from the last row, so this answer is a 200 carrying x's own register
    // data.
    const RegisterDto own200 = fromJson<RegisterDto>(info(other).body);
    EXPECT_EQ(own200, thisDeviceRegisterDto(QStringLiteral("Desk"), x.port(),
        DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}, x.fingerprint(), std::nullopt));
    // The version must equal the one describe gives test peers.
    EXPECT_EQ(own200.version, QStringLiteral("Q10"));
}

TEST_F(DeviceRoutes, InfoCarriesTheGrantsForTheCaller)
{
    FavoriteDevice record = pairedRecord(yDto, QStringLiteral("Phone"));
    // Only openFile is withdrawn, so a false here can come only from y's record.
    record.allow.openFile = false;
    runTask(x.favorites.save(record));
    // The grants follow the deviceId in the query: y's record gives false, while a query with no
    // deviceId gets true.
    EXPECT_FALSE(info(QStringLiteral("deviceId=") + y.fingerprint()).body.value(QStringLiteral("allowOpenFile")).toBool());
    EXPECT_TRUE(info({}).body.value(QStringLiteral("allowOpenFile")).toBool());
}

TEST_F(DeviceRoutes, InfoIsLimitedTo60AMinutePerAddressAndHelloIsNot)
{
    test::RawTlsConnection raw;
    ASSERT_TRUE(runTask(raw.open(quint16(x.port()), QHostAddress(QStringLiteral("127.0.0.2")))));
    const QByteArray get = "GET /velkor/remote/info?deviceId=abc HTTP/1.1\r\nHost: x\r\n\r\n";
    // Exactly 60 requests in the minute pass; the fake clock does not advance, so the 61st falls
    // in the same window.
    for (int i = 1; i <= 60; ++i)
        ASSERT_EQ(runTask(raw.exchange(get)).status, 200) << i;
    // The limit comes first, even before a caller that is this device itself.
    const QByteArray own = "GET /velkor/remote/info?deviceId=" + x.fingerprint().toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // The 61st request claims x's own fingerprint, yet it gets 429 rather than 412.
    const test::RawAnswer refused = runTask(raw.exchange(own));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, QByteArray(R"({"message":"Too many requests"})"));

    // This hello comes from the same address that has just been limited, and still gets 200.
    const QByteArray body = toJsonBytes(describe(2, QStringLiteral("Tablet"), 1));
    const QByteArray post = "POST /velkor/remote/hello HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(runTask(raw.exchange(post)).status, 200);
}

TEST_F(DeviceRoutes, InfoAnnounceProbesTheCallerBack)
{
    const QString base = QStringLiteral("deviceId=%1&announce=true").arg(y.fingerprint());
    // An unparsable port is logged as "invalid", and nothing is listed.
    info(base + QStringLiteral("&port=abc"));
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /INFO from 127.0.0.1:invalid")));
    // With no port parameter, the logged port is x's own. y's server is not started yet, so no
    // probe back succeeds and the list stays empty.
    info(base);
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /INFO from 127.0.0.1:%1").arg(x.port())));
    EXPECT_TRUE(x.nearby.state().devices.isEmpty());

    // The real thing: Y announces itself with its running server's port and is listed.
    const int yPort = y.start();
    // The final argument is the fingerprint y expects from x.
    EXPECT_TRUE(runTask(y.prober.fetchInfo(kLocalhost, x.port(), true, x.fingerprint())));
    // Listing follows x's probe back to y asynchronously, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(waitUntil([&] { return x.nearby.state().devices.contains(kLocalhost); }));
    const Device listed = x.nearby.state().devices.value(kLocalhost);
    EXPECT_EQ(listed.fingerprint, y.fingerprint());
    EXPECT_EQ(listed.port, yPort);
    EXPECT_EQ(listed.alias, QStringLiteral("Phone"));
}

TEST_F(DeviceRoutes, HelloRefusalOrder)
{
    // Each body starts from yDto's JSON with exactly one edit applied.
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
    // The rows pin the check order. An invalid "[" still gets 404 when hidden, so discoverability
    // comes before parsing. 65537 bytes get 413 before any parsing, then shape, fingerprint, self,
    // version and finally port follow.
    const QList<Case> cases{
        {"not discoverable", "[", false, 404, "Not available"},
        {"too large", QByteArray(65'537, ' '), true, 413, "Request body too large"},
        {"not an object", "[1]", true, 400, "Request body malformed"},
        {"no fingerprint", body([](QJsonObject& o) { o.remove(QStringLiteral("fingerprint")); }), true, 400,
            "Request body malformed"},
        {"own fingerprint", body([&](QJsonObject& o) {
             o[QStringLiteral("fingerprint")] = ownFingerprint;
             // The version is also wrong here, but 412 wins, so the self check precedes the
             // version check.
             o[QStringLiteral("version")] = QStringLiteral("X10");
         }), true, 412, "Self-discovered"},
        {"other version", body([](QJsonObject& o) {
             o[QStringLiteral("version")] = QStringLiteral("R10");
             // Port 0 is also invalid here, but 405 wins, so the version check precedes the port
             // check.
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
    // The stored alias "Old name" must be replaced by the one in y's hello.
    runTask(x.favorites.save(pairedRecord(yDto, QStringLiteral("Old name"))));
    const int yPort = y.start();
    // Sends y's hello to x and gives x's answer, whose alias is x's.
    const auto answered = runTask(y.nearby.connectEndpoint(kLocalhost, x.port(), x.fingerprint()));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->alias, QStringLiteral("Desk"));

    // Read without waiting: the listing is already in place when the hello's answer arrives.
    const Device listed = x.nearby.state().devices.value(kLocalhost);
    EXPECT_EQ(listed.fingerprint, y.fingerprint());
    EXPECT_EQ(listed.port, yPort);
    // The stored record takes the hello's alias, the caller's address and the port it announced.
    const FavoriteDevice record = *x.favorites.find(y.fingerprint());
    EXPECT_EQ(record.alias, QStringLiteral("Phone"));
    EXPECT_EQ(record.ip, kLocalhost);
    EXPECT_EQ(record.port, yPort);
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Received /HELLO from Phone, 127.0.0.1: playback true, "
                                            "volume true, open-url true, open-file true, full-screen true")));
}

TEST_F(DeviceRoutes, ForgedHelloIsNeitherListedNorStored)
{
    // Saved first so the test can later show the forged hello left it untouched.
    const FavoriteDevice thirdRecord = pairedRecord(thirdDto, QStringLiteral("Tablet"));
    runTask(x.favorites.save(thirdRecord));
    const int yPort = y.start();
    RegisterDto forged = thirdDto;
    forged.alias = QStringLiteral("Impostor");
    // The forged port points at y's real server, whose certificate is not the third device's.
    forged.port = yPort;

    // Y's certificate is not the third device's.
    EXPECT_EQ(hello(toJsonBytes(forged)).status, 200);
    // Without a certificate the claim is probed back, and Y's server is not the third device.
    const auto rawHello = [&](const RegisterDto& dto) {
        return postWithoutCertificate("/velkor/remote/hello", toJsonBytes(dto));
    };
    // Answered 200 like any hello; the refusal shows only in the listing and the stored record.
    EXPECT_EQ(rawHello(forged), 200);
    EXPECT_TRUE(x.nearby.state().devices.isEmpty());
    // The record still equals exactly what was saved.
    EXPECT_EQ(x.favorites.find(thirdDto.fingerprint), thirdRecord);

    // The same way, a true claim is believed.
    RegisterDto honest = yDto;
    honest.port = yPort;
    // With y's own fingerprint and y's real port, the probe back finds a matching certificate and
    // y is listed.
    EXPECT_EQ(rawHello(honest), 200);
    EXPECT_EQ(x.nearby.state().devices.value(kLocalhost).fingerprint, y.fingerprint());
}

TEST_F(DeviceRoutes, ProbesBackToUnverifiedCallersAreBoundedPerAddressAndInAll)
{
    // The claimed port accepts and never answers, so every probe back stays in flight
    // until its time limit closes it.
    int open = 0;
    int mostOpen = 0;
    QTcpServer silent;
    // Listens on a free port chosen by the system.
    ASSERT_TRUE(silent.listen(QHostAddress::AnyIPv4));
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* probe = silent.nextPendingConnection()) {
            mostOpen = std::max(mostOpen, ++open);
            // The socket is the lambda's context, so the connection goes away with the socket, and
            // deleteLater frees it once disconnected.
            QObject::connect(probe, &QTcpSocket::disconnected, probe, [&open, probe] {
                --open;
                probe->deleteLater();
            });
        }
    });
    RegisterDto claim = thirdDto;
    // Claims the third device's fingerprint at the silent port, so no probe back can be answered.
    claim.port = int(silent.serverPort());
    const QByteArray body = toJsonBytes(claim);
    const QByteArray request = "POST /velkor/remote/hello HTTP/1.1\r\nHost: x\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;

    // Two hellos without a certificate from each of twelve addresses, all at once.
    constexpr int kAddresses = 12;
    // Binds the connection to the given local address; 0 means the TLS connection could not be
    // opened.
    const auto helloFrom = [&](QString from) -> QCoro::Task<int> {
        test::RawTlsConnection raw;
        auto opening = raw.open(quint16(x.port()), QHostAddress(from));
        if (!co_await opening)
            co_return 0;
        auto exchanging = raw.exchange(request);
        co_return (co_await exchanging).status;
    };
    std::vector<QCoro::Task<int>> hellos;
    for (int n = 0; n < 2 * kAddresses; ++n)
        hellos.push_back(helloFrom(QStringLiteral("127.0.0.%1").arg(2 + n % kAddresses)));

    // Each is answered as usual; only the bounded ones were probed back, and none listed.
    for (auto& hello : hellos)
        EXPECT_EQ(runTask(std::move(hello)), 200);
    // 24 hellos never held more probe connections at once than the controller's overall bound.
    EXPECT_EQ(mostOpen, DeviceController::kProbesBackInFlight);
    EXPECT_TRUE(x.nearby.state().devices.isEmpty());
}

TEST_F(DeviceRoutes, ShowAnswersOnlyThisInstanceOnLoopback)
{
    // Limits a loaded machine cannot miss: what is shown here is who may ask, not how fast.
    EXPECT_TRUE(runTask(handOffToRunningInstance(x.identity, x.port(), clock,
        ApiClientLimits{std::chrono::seconds(10), std::chrono::seconds(10), std::chrono::seconds(10)})));
    // The hand-off from x's own identity succeeded, so x showed its window once.
    EXPECT_EQ(x.windowShown, 1);

    // Posts the token as the query, with no headers and no body.
    const auto show = [&](ApiClient& client, const char* token) {
        QUrl u = url(ApiRoute::show, QStringLiteral("token=") + QString::fromLatin1(token));
        return call(client, ApiRequest{"POST", u, {}, {}, std::nullopt});
    };
    // A foreign certificate with the right token, and our own with a wrong one.
    const Reply foreign = show(y.clients.commandHttp(), kSingleInstanceToken);
    // A foreign certificate is refused even with the right token, and the body is empty.
    EXPECT_EQ(foreign.status, 403);
    EXPECT_TRUE(foreign.body.isEmpty());
    // A client with x's own certificate, which is still refused because its token is wrong.
    ApiClients own(x.identity, std::make_shared<FingerprintRegistry>(clock));
    EXPECT_EQ(show(own.commandHttp(), "com.velkor.couchwave.qX").status, 403);

    // Our own certificate from an address that is not loopback.
    HttpRouter router;
    ServerLimiters limiters(clock);
    // Registers x's routes on a separate router, so the handler can be called with any peer
    // address.
    x.controller.registerRoutes(router, ServerRun{QStringLiteral("Desk"), x.fingerprint(), x.port(), limiters});
    HttpRequest request;
    request.method = "POST";
    request.path = QString::fromLatin1(kShowRoutePath);
    request.query = QByteArray("token=") + kSingleInstanceToken;
    request.peerAddress = QHostAddress(QStringLiteral("192.168.1.20"));
    // The certificate and token are x's own and correct; only the peer address differs between the
    // two calls.
    request.peerFingerprint = x.fingerprint();
    const auto match = router.match("POST", request.path);
    ASSERT_TRUE(match);
    EXPECT_EQ(runTask((*match->handler)(request)).status, 403);
    request.peerAddress = QHostAddress::LocalHost;
    // The same request from loopback gets 200 and shows the window a second time.
    EXPECT_EQ(runTask((*match->handler)(request)).status, 200);
    EXPECT_EQ(x.windowShown, 2);
}

} // namespace
} // namespace couchwave
