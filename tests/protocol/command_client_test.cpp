/*
 * Drives the phone's command client against a desk core, raw TLS servers and stalled peers, and
 * checks what each outcome leaves behind: the settled history, the surface's notices and the
 * network log. The Commands fixture holds two device cores and a gate that can keep a desk route
 * waiting. The Pairing fixture runs a lone server whose pair route returns whatever the test
 * stores in answer and records every request body it receives.
 */
#include "net/api_route.h"
#include "net/request_error.h"
#include "protocol/api_answers.h"

#include "core/record.h"
#include "core/tls_identity.h"
#include "support/device_core.h"
#include "support/hung_peer.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "tls_test_peer.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Notice = test::FakePairingSurface::Notice;

class Commands : public testing::Test
{
protected:
    void TearDown() override
    {
        // Lets a route that was left waiting on the host finish before the cores go.
        hostGate.close();
        // The 50 ms of event loop gives the released route time to run to its end; closing the
        // gate alone only releases its wait.
        runTask(QCoro::sleepFor(50ms));
    }

    // A client of the phone's that gives up on answers quickly.
    CommandClient quickClient()
    {
        // It is built from the phone core's own stores, so its history and log entries show up in
        // phone.settledHistory() and phone.networkLog. Both limits are 200 ms.
        return CommandClient(phone.favorites, phone.history, phone.networkLog, phone.clients, phone.thisDevice,
            phone.surface, phone.texts, phone.clock, CommandClientLimits{200ms, 200ms});
    }

    OneShot<bool> hostGate;
    test::DeviceCore desk{QStringLiteral("alpha"), QStringLiteral("Desk")};
    test::DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
};

TEST_F(Commands, ATimeoutIsANetworkErrorWithoutStatus)
{
    phone.pairWith(desk);
    desk.pairWith(phone);
    // The responder copies the gate and waits on it, so the desk never answers within the client's
    // 200 ms. Only TearDown's close lets it go on.
    desk.fakeHost.setResponder([gate = hostGate](QString, QVariantMap) -> QCoro::Task<ChannelResult> {
        OneShot<bool> wait = gate;
        auto waiting = wait.wait();
        co_await waiting;
        co_return ChannelResult::value(true);
    });
    CommandClient client = quickClient();
    try {
        runTask(client.sendMediaAction(MediaAction::next, desk.asPeer()));
        ADD_FAILURE() << "no failure";
    } catch (const CommandError& e) {
        // Formatted errors put a received status in brackets, so a leading bracket would mean an
        // answer came back.
        EXPECT_FALSE(e.text().startsWith(QLatin1Char('[')));
    }
    ASSERT_EQ(phone.settledHistory().size(), 1);
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("network-error"));
    // The status code is empty because no answer arrived.
    EXPECT_FALSE(phone.settledHistory()[0].statusCode);
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::failed);
}

// A peer that took the connection and then hung (stopped, say) is given up on within the
// command's limit like one that does not answer: a failed entry and the error.
TEST_F(Commands, APeerThatHangsAfterAcceptingIsGivenUpOnWithinTheLimit)
{
    phone.pairWith(desk);
    desk.pairWith(phone);
    const test::HungPeer hung;
    // The command must be ended by the client's own limits, because the peer never answers after
    // accepting.
    ASSERT_TRUE(hung.isListening());
    Device target = desk.asPeer();
    target.port = hung.port();
    CommandClient client = quickClient();
    QElapsedTimer took;
    took.start();
    EXPECT_THROW(runTask(client.sendMediaAction(MediaAction::playPause, target)), CommandError);
    // 2000 ms leaves room above the 200 ms limits while still failing if the client waited on the
    // hung socket without bound.
    EXPECT_LT(took.elapsed(), 2'000);
    ASSERT_EQ(phone.settledHistory().size(), 1);
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::failed);
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("network-error"));
    EXPECT_EQ(phone.settledHistory()[0].command, MediaAction::playPause);
}

// A peer that hung after taking the connection and wakes up (SIGCONT) once the command was
// given up on finds the connection closed before any request on it: nothing is carried out late.
TEST_F(Commands, APeerThatWakesUpAfterTheLimitCarriesNothingOut)
{
    phone.pairWith(desk);
    desk.pairWith(phone);
    test::HungPeer hung;
    ASSERT_TRUE(hung.isListening());
    Device target = desk.asPeer();
    target.port = hung.port();
    CommandClient client = quickClient();
    EXPECT_THROW(runTask(client.sendMediaAction(MediaAction::playPause, target)), CommandError);

    // Whatever the hung peer held is relayed on to the desk's real port. The wait below needs one
    // relayed connection and one ended connection.
    hung.wakeInto(quint16(desk.asPeer().port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hung.relayed() == 1 && hung.ended() == 1; }));
    // What a request that got through would still be doing on the desk.
    runTask(QCoro::sleepFor(100ms));
    // The desk shows no host call and no settled entry, so the relayed connection carried no
    // request the desk acted on.
    EXPECT_TRUE(desk.fakeHost.calls().isEmpty());
    EXPECT_TRUE(desk.settledHistory().isEmpty());
}

TEST_F(Commands, A401IsUnpairedAndA403IsNoPermission)
{
    // The desk forgot the phone.
    phone.pairWith(desk);
    // Once the desk has forgotten the phone, it answers 401. The client raises that as
    // UnpairedError and records it with reason unpaired and status 401.
    runTask(desk.favorites.remove(phone.fingerprint()));
    EXPECT_THROW(runTask(phone.commands.sendMediaAction(MediaAction::next, desk.asPeer())), UnpairedError);
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("unpaired"));
    EXPECT_EQ(phone.settledHistory()[0].statusCode, 401);
    // Listing files goes down the same 401 path.
    EXPECT_THROW(runTask(phone.commands.listFiles(desk.asPeer())), UnpairedError);

    FavoriteDevice noVolume;
    noVolume.allow.volume = false;
    // Re-pairing the desk with volume disallowed makes mute answer 403, so the error text carries
    // the status and the desk's message.
    desk.pairWith(phone, noVolume);
    try {
        runTask(phone.commands.sendMediaAction(MediaAction::mute, desk.asPeer()));
        ADD_FAILURE() << "no failure";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("[403] No permission for mute"));
    }
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("no-permission"));
    EXPECT_EQ(phone.settledHistory()[0].statusCode, 403);
}

TEST_F(Commands, ARecordWithoutPairIdAsksForPairingFirst)
{
    // The lambda pairs the phone and returns its stored record for the desk. The copy is then
    // saved back without its pairId.
    FavoriteDevice unpaired = *[&] {
        phone.pairWith(desk);
        return phone.recordOf(desk);
    }();
    unpaired.pairId.reset();
    runTask(phone.favorites.save(unpaired));
    desk.fakeHost.answer(QStringLiteral("mediaNext"), ChannelResult::value(true));

    phone.surface.confirms = false;
    // With the confirmation declined, the send stops after asking once. No history entry, no
    // notice and no host call results.
    runTask(phone.commands.sendMediaAction(MediaAction::next, desk.asPeer()));
    EXPECT_EQ(phone.surface.confirmations, 1);
    EXPECT_TRUE(phone.settledHistory().isEmpty());
    EXPECT_TRUE(phone.surface.notices.isEmpty());
    EXPECT_TRUE(desk.fakeHost.calls().isEmpty());
}

TEST_F(Commands, ListingWithoutPairingFailsAtOnce)
{
    try {
        // Neither side has paired, so the client fails with its own text, which has no bracketed
        // status.
        runTask(phone.commands.listFiles(desk.asPeer()));
        ADD_FAILURE() << "no failure";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Devices are not paired"));
    }
}

TEST_F(Commands, AStrangerAtThePairedDevicesEndpointNeverReceivesTheCommand)
{
    phone.pairWith(desk);
    desk.pairWith(phone);
    phone.nearby.setDiscoverable(true);
    const Device paired = desk.asPeer();
    // Stopping the desk frees its port for the stranger's server bound below.
    desk.stop();

    // A stranger takes over the paired device's address and port.
    const StoredSecurityContext strangerIdentity = generateSecurityContext(QStringLiteral("Couchwave"));
    RegisterDto stranger;
    stranger.alias = QStringLiteral("Stranger");
    stranger.fingerprint = strangerIdentity.certificateHash;
    stranger.port = paired.port;
    stranger.version = QStringLiteral("Q10");
    int commandsReceived = 0;
    HttpRouter router;
    router.get(apiPath(ApiRoute::info), [stranger](HttpRequest) -> QCoro::Task<HttpResponse> {
        co_return HttpResponse::json(200, toJsonBytes(stranger));
    });
    // This route counts every media command that reaches the stranger, whatever the action.
    router.post(apiPath(ApiRoute::media) + QStringLiteral("/{action}"), [&](HttpRequest) -> QCoro::Task<HttpResponse> {
        ++commandsReceived;
        co_return HttpResponse::json(200, "{}");
    });
    HttpServer strangersServer(std::move(router), sslCertificate(strangerIdentity), sslPrivateKey(strangerIdentity));
    strangersServer.bind(quint16(paired.port));

    // Its hello comes without a certificate, so the phone probes the endpoint back for the
    // stranger's fingerprint, and believes it.
    test::RawTlsConnection raw;
    ASSERT_TRUE(runTask(raw.open(quint16(phone.port()))));
    const QByteArray hello = toJsonBytes(stranger);
    // The hello is posted straight to the phone's server over a connection with no client
    // certificate.
    EXPECT_EQ(runTask(raw.exchange("POST /velkor/remote/hello HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " + QByteArray::number(hello.size()) + "\r\n\r\n" + hello)).status,
              200);
    // Even with nearby state now naming the stranger's fingerprint, a send to the paired record
    // must fail and must leave the count at zero.
    ASSERT_EQ(phone.nearby.state().devices.value(QStringLiteral("127.0.0.1")).fingerprint, stranger.fingerprint);

    CommandClient client = quickClient();
    EXPECT_THROW(runTask(client.sendMediaAction(MediaAction::next, paired)), CommandError);
    EXPECT_EQ(commandsReceived, 0);
}

// A target whose pair route answers as the test says, and shows what it was sent.
class Pairing : public testing::Test
{
protected:
    void SetUp() override
    {
        HttpRouter router;
        // Records each body and returns the answer that is stored at the time of the call, so one
        // fixture can serve every row of a table.
        router.post(apiPath(ApiRoute::pair), [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
            received.append(request.body.bytes);
            co_return answer;
        });
        const StoredSecurityContext identity = test::storedTestIdentity(QStringLiteral("alpha"));
        server = std::make_unique<HttpServer>(std::move(router), sslCertificate(identity), sslPrivateKey(identity));
        server->bind(0);
        target.ip = QStringLiteral("127.0.0.1");
        target.port = server->port();
        target.fingerprint = identity.certificateHash;
        target.alias = QStringLiteral("Desk");
        target.deviceType = DeviceType::windows;
        // The listing denies open-url, so the test can tell the answer's grants apart from the
        // listing's.
        target.allow.openUrl = false;
    }

    HttpResponse approval(const QString& fingerprint) const
    {
        RegisterDto info;
        info.alias = QStringLiteral("Desk");
        info.fingerprint = fingerprint;
        info.port = target.port;
        info.version = QStringLiteral("Q10");
        // Volume false in the answer shows up as the stored record's remoteAllow.
        info.allow.volume = false;
        return HttpResponse::json(200, toJsonBytes(PairDto{info, QStringLiteral("desk-id-for-phone")}));
    }

    test::DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
    std::unique_ptr<HttpServer> server;
    HttpResponse answer;
    QList<QByteArray> received;
    Device target;
};

TEST_F(Pairing, AnApprovalIsStoredWithThePeersIdAndGrants)
{
    // Upper case in the fingerprint is still accepted as a match for the target.
    answer = approval(target.fingerprint.toUpper());
    runTask(phone.commands.requestPairing(target));

    ASSERT_EQ(received.size(), 1);
    const PairDto sent = fromJsonBytes<PairDto>(received[0]);
    EXPECT_EQ(sent.info.fingerprint, phone.fingerprint());
    EXPECT_EQ(sent.info.alias, QStringLiteral("Phone"));
    EXPECT_EQ(sent.info.port, phone.port());
    EXPECT_EQ(sent.info.version, QStringLiteral("Q10"));
    EXPECT_EQ(sent.info.deviceType, DeviceType::linux);
    // The phone's pair id is 32 lowercase hex characters. It becomes the stored record's id, while
    // the desk's id goes into pairId.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(sent.pairId).hasMatch());

    const std::optional<FavoriteDevice> stored = phone.favorites.find(target.fingerprint);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, sent.pairId);
    EXPECT_EQ(stored->pairId, QStringLiteral("desk-id-for-phone"));
    EXPECT_FALSE(stored->remoteAllow.volume);
    EXPECT_TRUE(stored->remoteAllow.openUrl); // the answer's grants, not the listing's
    // This is the phone's own grant, and the answer's volume false does not change it.
    EXPECT_TRUE(stored->allow.volume);
    // The type comes from the listing, since the answer's info sets none.
    EXPECT_EQ(stored->deviceType, DeviceType::windows);
    EXPECT_EQ(phone.surface.notices, (QList<Notice>{{QStringLiteral("Pairing request sent to Desk"), false},
                                         {QStringLiteral("Paired with Desk"), false}}));
    EXPECT_TRUE(test::hasLogLine(phone.networkLog, QStringLiteral("[TCP] Sending /PAIR to Desk, 127.0.0.1")));
    EXPECT_TRUE(test::hasLogLine(phone.networkLog, QStringLiteral("[TCP] Pairing response from Desk: 200")));
    EXPECT_TRUE(test::hasLogLine(phone.networkLog,
        QStringLiteral("[TCP] Pairing permissions from Desk: playback true, volume false, open-url true, "
                       "open-file true, full-screen true")));
}

TEST_F(Pairing, EachRefusalHasItsNotice)
{
    struct Row
    {
        HttpResponse answer;
        Notice notice;
    };
    // The rows show several rules. A 409 and a 429 with the same message give different notices,
    // and the 429 one is not an error. A 202 fails by status alone. An approval with a mismatched
    // fingerprint, or a body that is not an object, counts as an invalid response.
    const Row rows[] = {
        {jsonResponse(403, QStringLiteral("Pairing request declined")), {QStringLiteral("Desk: Pairing request declined"), true}},
        {jsonResponse(409, QStringLiteral("Blocked by another session")), {QStringLiteral("Desk: Another request is in progress"), true}},
        {jsonResponse(429, QStringLiteral("Blocked by another session")), {QStringLiteral("Waiting for approval on Desk"), false}},
        {jsonResponse(404, QStringLiteral("Not available")), {QStringLiteral("Desk: [404] Not available"), true}},
        {jsonResponse(202), {QStringLiteral("Desk: Pairing failed with error #202"), true}},
        {approval(QStringLiteral("0000")), {QStringLiteral("Desk: Pairing failed (invalid response)"), true}},
        {HttpResponse::json(200, "[]"), {QStringLiteral("Desk: Pairing failed (invalid response)"), true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.notice.text.toStdString());
        answer = row.answer;
        // Clearing first leaves the sent notice at index 0, so index 1 is this row's outcome.
        phone.surface.notices.clear();
        runTask(phone.commands.requestPairing(target));
        ASSERT_EQ(phone.surface.notices.size(), 2);
        EXPECT_EQ(phone.surface.notices[1], row.notice);
        // No refusal leaves a stored favorite behind.
        EXPECT_FALSE(phone.favorites.find(target.fingerprint));
    }
    // The mismatch row logs the expected fingerprint against the one it got.
    EXPECT_TRUE(test::hasLogLine(phone.networkLog,
        QStringLiteral("[TCP] Pairing fingerprint mismatch from Desk: expected ") + target.fingerprint
            + QStringLiteral(", got 0000")));
    EXPECT_TRUE(test::hasLogLine(phone.networkLog,
        QStringLiteral("[TCP] Error while pairing with Desk: [403] Pairing request declined")));
}

TEST_F(Pairing, ANoLongerAnsweringTargetIsOffline)
{
    server->closeForcibly();
    // The failed request triggers one refresh. While the surface does not report the target as
    // still answering, the notice calls it offline.
    runTask(phone.commands.requestPairing(target));
    EXPECT_EQ(phone.surface.refreshes, 1);
    EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Desk is offline"), true}));

    phone.surface.stillAnswers = true;
    // Once the surface reports that the target still answers, the same failure is shown as an
    // ordinary error.
    runTask(phone.commands.requestPairing(target));
    EXPECT_TRUE(phone.surface.notices.last().isError);
    EXPECT_FALSE(phone.surface.notices.last().text.contains(QStringLiteral("offline")));
}

TEST_F(Pairing, NothingIsSentWhenTheUserCancels)
{
    phone.surface.confirms = false;
    runTask(phone.commands.requestPairing(target));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(phone.surface.notices.isEmpty());
    // Asked without the sheet, it goes out.
    answer = jsonResponse(403, QStringLiteral("Pairing request declined"));
    // The confirms setting is still false from above, which shows that this call does not ask for
    // a confirmation.
    runTask(phone.commands.requestPairing(target, false));
    EXPECT_EQ(received.size(), 1);
}

} // namespace
} // namespace couchwave
