/*
 * Checks a device's pair route from the server x, with y asking and a third device used as a rival
 * or a false claim. The cases cover the order in which refusals are chosen, the per-address limit,
 * the answer and record left by an approval or a decline, how only one request may be pending at a
 * time, the 300 s decline after a dialog closes, claims that do not match the certificate, and a
 * requester that hangs up. Pending state is read through pairPending and the server's state.
 */
#include "device_routes_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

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

TEST_F(DeviceRoutes, PairRefusalOrder)
{
    // Only the version differs from yDto, so the 405 row isolates the version check.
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
    // Rows are in the order the checks run: the 404 for a hidden server wins even over an
    // unparsable "[" body, 65'537 bytes is one past 65'536 and gets 413, and a version mismatch is
    // 405 even while unpaired requests are blocked.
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
    // No row gets as far as the dialog.
    EXPECT_TRUE(x.decision.asked.isEmpty());

    // A record without a pair id is not paired either; one with it is shown to the user.
    runTask(x.favorites.save(pairedRecord(yDto, QStringLiteral("Phone"), false)));
    EXPECT_EQ(pair(yDto).status, 404);
    runTask(x.favorites.save(pairedRecord(yDto, QStringLiteral("Phone"))));
    x.decision.answer = test::ScriptedPairingDecision::Answer::decline;
    // With a pair id the request reaches the dialog, whose decline gives 403.
    EXPECT_EQ(pair(yDto).status, 403);
    EXPECT_EQ(x.decision.asked.size(), 1);
}

TEST_F(DeviceRoutes, PairIsLimitedTo10AMinutePerAddressBeforeAnyOtherCheck)
{
    // Hidden, so each request would end at 404; the limit is checked first.
    x.nearby.setDiscoverable(false);
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(pair(yDto).status, 404) << i;
    // The 11th in the minute is refused with 429.
    const Reply refused = pair(yDto);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.message(), QStringLiteral("Too many requests"));
    // Ten a minute returns one token every 6 s, so exactly one more request gets past the limit.
    clock.advance(6'000);
    EXPECT_EQ(pair(yDto).status, 404);
}

TEST_F(DeviceRoutes, ApprovedPairingAnswersTheStoredGrantsAndANewId)
{
    x.decision.edit = [](FavoriteDevice& record) { record.allow.volume = false; };
    RegisterDto asking = yDto;
    asking.port = 70000; // no port: taken to be the server's own
    asking.allow.openUrl = false;
    const Reply reply = pair(asking);
    ASSERT_EQ(reply.status, 200);
    const PairDto answer = fromJson<PairDto>(reply.body);
    // The new pair id is 32 lowercase hex characters.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(answer.pairId).hasMatch()) << answer.pairId.toStdString();
    EXPECT_EQ(answer.info.fingerprint, x.fingerprint());
    EXPECT_FALSE(answer.info.allow.volume);
    EXPECT_TRUE(answer.info.allow.playback && answer.info.allow.openUrl && answer.info.allow.openFile
        && answer.info.allow.fullScreen);

    // x stores y under y's fingerprint, with the new id as its own and y's requested grants as
    // remoteAllow.
    const FavoriteDevice stored = *x.favorites.find(y.fingerprint());
    EXPECT_EQ(stored.id, answer.pairId);
    EXPECT_EQ(stored.pairId, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(stored.ip, kLocalhost);
    EXPECT_EQ(stored.port, x.port());
    EXPECT_FALSE(stored.remoteAllow.openUrl);
    EXPECT_FALSE(stored.allow.volume);
    EXPECT_FALSE(pairPending());
    // The log lists the grants y asked for, not those x kept.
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
    // The dialog closes without an answer, so the request stays pending.
    x.decision.answer = test::ScriptedPairingDecision::Answer::closeWithoutAnswer;
    auto first = pairTask(yDto);
    ASSERT_TRUE(waitUntil([&] { return x.decision.asked.size() == 1; }));
    EXPECT_EQ(x.server.state()->pairFingerprint, y.fingerprint());

    // The same device again gets 429, another device 409, with the same message.
    const Reply again = pair(yDto);
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.message(), QStringLiteral("Blocked by another session"));
    const Reply other = pair(thirdDto, &third.commandHttp());
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.message(), QStringLiteral("Blocked by another session"));

    const PairingRequest firstRequest = x.decision.asked.first();
    // Answering the request the dialog was asked about settles the first pairing as declined.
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
    // hold keeps the dialog open until release is set.
    x.decision.hold = true;
    x.decision.answer = test::ScriptedPairingDecision::Answer::closeWithoutAnswer;
    auto pairing = pairTask(yDto);
    ASSERT_TRUE(waitUntil([&] { return x.decision.asked.size() == 1; }));
    // No limit while the dialog is open.
    clock.advance(600'000);
    QTest::qWait(50);
    EXPECT_TRUE(pairPending());

    // Releasing closes the dialog and starts the 300 s count: at 299 s it is still pending, and at
    // 300 s it is declined.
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
    // The body claims the third device while the certificate is y's, so the route refuses with 404
    // before any dialog.
    const Reply reply = pair(thirdDto); // sent with Y's certificate
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.message(), QStringLiteral("Not available"));

    // Without a certificate the claim is probed back first, and Y's server is not the third device.
    const int yPort = y.start();
    // Without a certificate x probes back at the port in the claim, set here to y's running
    // server.
    const auto rawPair = [&](RegisterDto info) {
        info.port = yPort;
        return postWithoutCertificate("/velkor/remote/pair", pairBody(info));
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

// A requester that hangs up withdraws its request at once, whether its dialog is open or
// none could be shown: nobody answers it, and the next device is asked instead of refused.
TEST_F(DeviceRoutes, ARequesterThatHangsUpFreesThePendingRequestAtOnce)
{
    const QByteArray body = pairBody(yDto);
    // A hand-built request, so the socket can be aborted while the route still waits.
    const QByteArray bytes = "POST /velkor/remote/pair HTTP/1.1\r\nHost: x\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    x.decision.hold = true;
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "with its dialog open" : "without a dialog");
        // A null decision means no dialog can be shown; the second pass tests that case.
        x.controller.setPairingDecision(dialog ? &x.decision : nullptr);
        test::RawTlsConnection requester;
        ASSERT_TRUE(runTask(requester.open(quint16(x.port()), QHostAddress::LocalHost, tlsCredentials(y.identity))));
        requester.socket()->write(bytes);
        ASSERT_TRUE(waitUntil([&] { return pairPending(); }));
        if (dialog) {
            ASSERT_TRUE(waitUntil([&] { return x.decision.asked.size() == 1; }));
        }
        // Keeps the pending answer handler so its state can be checked after the hang-up.
        const std::shared_ptr<PairingAnswer> answer = x.server.state()->pairResponseHandler;
        requester.socket()->abort();
        // Well before the 300 s a request without an open dialog would wait.
        ASSERT_TRUE(waitUntil([&] { return !pairPending(); }));
        EXPECT_FALSE(answer->isOpen());
        // A withdrawal is not logged as a decline.
        EXPECT_FALSE(x.hasLogLine(QStringLiteral("[TCP] Declined pairing with Phone, 127.0.0.1")));
    }
    // Only the pass with a dialog asked the user.
    EXPECT_EQ(x.decision.asked.size(), 1);

    x.controller.setPairingDecision(&x.decision);
    x.decision.hold = false;
    x.decision.answer = test::ScriptedPairingDecision::Answer::decline;
    // The slot is free, so the third device is asked and declined rather than refused as blocked.
    EXPECT_EQ(pair(thirdDto, &third.commandHttp()).status, 403);
    EXPECT_EQ(x.decision.asked.size(), 2);
}

} // namespace
} // namespace couchwave
