/*
 * Tests the media action HTTP routes between two test::DeviceCore instances over loopback. The
 * fixture pairs them in SetUp using the grants each fixture class chooses, and the phone's command
 * HTTP client posts to the desk's routes. The checks cover a performed action recorded on both
 * sides, which paths count as actions, the order in which bad requests are refused, permission
 * denial, and how host failures map to 501 and 500 on both ends. They also cover a state read that
 * never returns, and requests whose connection has already closed. exchange turns every server
 * answer, success or error, into a status and body so tests can compare them the same way.
 */
#include "net/api_route.h"
#include "net/connection_watch.h"
#include "net/request_error.h"
#include "protocol/media_library.h"

#include "support/device_core.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// An answer as the sending side's client received it, success or not.
struct Answer
{
    // 0 means no status was set.
    int status = 0;
    QByteArray body;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString message() const { return json().value(QStringLiteral("message")).toString(); }
};

// An error that carries a server answer is returned like a success, so tests can check refusals.
// An error with no answer at all is rethrown, so the test fails.
Answer exchange(ApiClient& client, ApiRequest request)
{
    try {
        const ApiResponse response = runTask(client.send(std::move(request)));
        return {response.status, response.body};
    } catch (const RequestError& e) {
        if (!e.answer())
            throw;
        return {e.answer()->status, e.answer()->body};
    }
}

// Built by plain concatenation with ts fixed at 1; pairId and action are written unescaped, so
// callers pass plain ids and names.
QByteArray actionBody(const QString& pairId, const char* action)
{
    return QByteArrayLiteral("{\"pairId\":\"") + pairId.toUtf8() + "\",\"action\":\"" + action + "\",\"ts\":1}";
}

// With muted as nullopt, systemMuted is left out of the map entirely rather than sent as false.
ChannelResult stateAnswer(const char* playback, std::optional<bool> muted = true, double volume = 0.5)
{
    QVariantMap map{{QStringLiteral("ts"), qint64(1234)}, {QStringLiteral("playbackState"), QString::fromLatin1(playback)},
        {QStringLiteral("systemVolume"), volume}};
    if (muted)
        map.insert(QStringLiteral("systemMuted"), *muted);
    return ChannelResult::value(map);
}

// A receiving core ("Desk") and a sending one ("Phone"), paired as an approved request
// leaves them; the receiver grants what `grants()` says.
class MediaRoutes : public testing::Test
{
protected:
    // The phone records the desk first, then the desk records the phone with grants(). Because
    // grants() is called from SetUp and not from a constructor, a subclass override such as
    // WithoutVolume's takes effect.
    void SetUp() override { phone.pairWith(desk); desk.pairWith(phone, grants()); }
    // A default FavoriteDevice is the grant set the MediaRoutes tests run under; WithoutVolume
    // turns allow.volume off from it.
    virtual FavoriteDevice grants() const { return FavoriteDevice(); }

    // The id the phone sends as pairId.
    QString pairId() const { return *phone.recordOf(desk)->pairId; }
    // The desk's server on loopback, at the port it was given.
    QUrl url(const QString& path) const { return apiUrl(path, QStringLiteral("127.0.0.1"), desk.port()); }
    // Sends through the phone's client, so the request goes over real HTTP to the desk.
    Answer post(const QString& path, const QByteArray& body)
    {
        return exchange(phone.clients.commandHttp(), ApiRequest::postJson(url(path), body));
    }
    Answer get(const QString& path, const QString& query)
    {
        QUrl target = url(path);
        target.setQuery(query);
        return exchange(phone.clients.commandHttp(), ApiRequest::get(target));
    }

    test::DeviceCore desk{QStringLiteral("alpha"), QStringLiteral("Desk")};
    test::DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
};

TEST_F(MediaRoutes, PlayPauseIsPerformedAndRecordedOnBothSides)
{
    desk.fakeHost.answer(QStringLiteral("getMediaState"), stateAnswer("playing"));
    desk.fakeHost.answer(QStringLiteral("mediaPlayPause"), ChannelResult::value(true));

    // The sender passes its own expected state, paused, with the command.
    runTask(phone.commands.sendMediaAction(MediaAction::playPause, desk.asPeer(), MediaHistoryPlaybackState::paused));

    // The prediction's state request reached the host before the action.
    ASSERT_EQ(desk.fakeHost.calls().size(), 2);
    EXPECT_EQ(desk.fakeHost.calls()[0].method, QStringLiteral("getMediaState"));
    EXPECT_EQ(desk.fakeHost.calls()[1].method, QStringLiteral("mediaPlayPause"));

    ASSERT_EQ(desk.settledHistory().size(), 1);
    const MediaHistoryEntry& in = desk.settledHistory()[0];
    EXPECT_EQ(in.direction, MediaHistoryDirection::incoming);
    EXPECT_EQ(in.result, MediaHistoryResult::performed);
    EXPECT_EQ(in.command, MediaAction::playPause);
    EXPECT_EQ(in.alias, QStringLiteral("Phone"));
    EXPECT_EQ(in.fingerprint, phone.fingerprint());
    EXPECT_EQ(in.ip, QStringLiteral("127.0.0.1"));
    // The host reported playing before the toggle; the entry holds the state after it.
    EXPECT_EQ(in.playbackState, MediaHistoryPlaybackState::paused);
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Allowed /MEDIA:play-pause from Phone, 127.0.0.1")));
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[MEDIA] Dispatched play-pause from Phone")));
    ASSERT_TRUE(desk.events.state());
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Pause command received from Phone"));
    EXPECT_FALSE(desk.events.state()->isError);

    ASSERT_EQ(phone.settledHistory().size(), 1);
    const MediaHistoryEntry& out = phone.settledHistory()[0];
    EXPECT_EQ(out.direction, MediaHistoryDirection::outgoing);
    EXPECT_EQ(out.result, MediaHistoryResult::performed);
    EXPECT_EQ(out.alias, QStringLiteral("Desk"));
    EXPECT_EQ(out.fingerprint, desk.fingerprint());
    EXPECT_EQ(out.playbackState, MediaHistoryPlaybackState::paused);
    EXPECT_FALSE(out.reason);
    EXPECT_TRUE(test::hasLogLine(phone.networkLog, QStringLiteral("[TCP] Sending /MEDIA:play-pause to Desk, 127.0.0.1")));
    EXPECT_TRUE(test::hasLogLine(phone.networkLog, QStringLiteral("[TCP] Dispatched /MEDIA:play-pause to Desk, 127.0.0.1")));
}

TEST_F(MediaRoutes, FullScreenIsAMediaActionButOpeningIsNot)
{
    desk.fakeHost.answer(QStringLiteral("toggleFullScreen"), ChannelResult::value(true));
    // fullScreen is carried out like the other media actions and answers with a bare performed
    // flag.
    const Answer fullScreen = post(QStringLiteral("/velkor/remote/media/full-screen"), actionBody(pairId(), "fullScreen"));
    EXPECT_EQ(fullScreen.status, 200);
    EXPECT_EQ(fullScreen.body, QByteArrayLiteral("{\"performed\":true}"));

    // Opening and state paths are not media actions here. Wire names are matched exactly, so
    // "Play-Pause" is as unknown as "bogus".
    for (const char* wire : {"open-url", "open-file", "state", "Play-Pause", "bogus"}) {
        SCOPED_TRACE(wire);
        const Answer a = post(QStringLiteral("/velkor/remote/media/") + QLatin1String(wire), actionBody(pairId(), "openUrl"));
        EXPECT_EQ(a.status, 404);
        EXPECT_EQ(a.message(), QStringLiteral("Unknown media action"));
    }
    // A GET of an action matches no route at all.
    const Answer routeless = get(QStringLiteral("/velkor/remote/media/play-pause"), QString());
    EXPECT_EQ(routeless.status, 404);
    EXPECT_EQ(routeless.body, QByteArrayLiteral("Route not found"));
    // Only the full-screen call is recorded; none of the 404 answers adds history.
    EXPECT_EQ(desk.settledHistory().size(), 1);
}

// One bad request and what the desk is expected to answer and record for it.
struct Refusal
{
    const char* name;
    const char* path;
    QByteArray body;
    int status;
    const char* message;
    std::optional<const char*> reason; // the ignored history entry, none when nothing is recorded
};

// The rows follow the order of the checks. Size comes first, before parsing, and is not recorded.
// JSON shape comes next, then agreement between path and body action, and last the pair id, whose
// refusal is not recorded either.
TEST_F(MediaRoutes, RefusalsComeInTheirOrder)
{
    // One byte over the limit.
    const QByteArray huge(kRequestBodyLimit + 1, ' ');
    const Refusal table[] = {
        {"too large before anything is parsed", "next", huge, 413, "Request body too large", std::nullopt},
        {"not JSON", "next", "{pairId", 400, "Request body malformed", "malformed"},
        {"not an object", "volume-up", "[1]", 400, "Request body malformed", "malformed"},
        {"missing action", "mute", "{\"pairId\":\"x\",\"ts\":1}", 400, "Request body malformed", "malformed"},
        {"body for another action", "previous", actionBody(QStringLiteral("nobody"), "next"), 400,
            "Media action mismatch", "action-mismatch"},
        {"unknown pair id", "next", actionBody(QStringLiteral("nobody"), "next"), 401, "Unpaired devices",
            std::nullopt},
    };
    for (const Refusal& row : table) {
        SCOPED_TRACE(row.name);
        const qsizetype before = desk.settledHistory().size();
        const Answer a = post(QStringLiteral("/velkor/remote/media/") + QLatin1String(row.path), row.body);
        EXPECT_EQ(a.status, row.status);
        EXPECT_EQ(a.message(), QLatin1String(row.message));
        if (!row.reason) {
            EXPECT_EQ(desk.settledHistory().size(), before);
            continue;
        }
        ASSERT_EQ(desk.settledHistory().size(), before + 1);
        // Index 0 holds the newest entry; the count has just grown by one and this row's reason is
        // there.
        const MediaHistoryEntry& e = desk.settledHistory()[0];
        EXPECT_EQ(e.result, MediaHistoryResult::ignored);
        EXPECT_EQ(e.reason, QLatin1String(*row.reason));
        EXPECT_EQ(e.statusCode, 400);
        // The command comes from the path, since the body may be unreadable.
        EXPECT_EQ(e.command, *mediaActionFromWireName(QString::fromLatin1(row.path)));
        // Nothing said who sent it.
        EXPECT_FALSE(e.fingerprint);
        EXPECT_FALSE(e.alias);
    }
    // Without a known pair id, the log names the peer by address only.
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Rejected /MEDIA:next from 127.0.0.1: unpaired")));
    // No refusal reached the host or raised an event.
    EXPECT_TRUE(desk.fakeHost.calls().isEmpty());
    EXPECT_FALSE(desk.events.state());
}

// The same pairing with the volume permission turned off.
class WithoutVolume : public MediaRoutes
{
protected:
    FavoriteDevice grants() const override
    {
        FavoriteDevice g;
        g.allow.volume = false;
        return g;
    }
};

// Mute falls under volume, next does not.
TEST_F(WithoutVolume, MuteIsRefusedAndRecordedWhileNextIsPerformed)
{
    desk.fakeHost.answer(QStringLiteral("mediaNext"), ChannelResult::value(true));
    desk.fakeHost.answer(QStringLiteral("mediaMute"), ChannelResult::value(true));

    const Answer mute = post(QStringLiteral("/velkor/remote/media/mute"), actionBody(pairId(), "mute"));
    EXPECT_EQ(mute.status, 403);
    EXPECT_EQ(mute.message(), QStringLiteral("No permission for mute"));
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaMute")), 0);
    ASSERT_EQ(desk.settledHistory().size(), 1);
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("no-permission"));
    EXPECT_EQ(desk.settledHistory()[0].statusCode, 403);
    // The pair id was valid here, so unlike the earlier refusals the entry knows the sender.
    EXPECT_EQ(desk.settledHistory()[0].alias, QStringLiteral("Phone"));
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::ignored);
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Rejected /MEDIA:mute from Phone: no permission")));
    ASSERT_TRUE(desk.events.state());
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Mute command from Phone failed: No permission"));
    EXPECT_TRUE(desk.events.state()->isError);

    EXPECT_EQ(post(QStringLiteral("/velkor/remote/media/next"), actionBody(pairId(), "next")).status, 200);
    // The newer entry now sits at index 0.
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::performed);
}

TEST_F(MediaRoutes, HostFailuresAnswer501And500)
{
    // Nothing answers "mediaPrevious" on the fake host: not implemented.
    const Answer unsupported = post(QStringLiteral("/velkor/remote/media/previous"), actionBody(pairId(), "previous"));
    EXPECT_EQ(unsupported.status, 501);
    // The host has no responder for this action, so it is treated as unsupported and answered 501.
    EXPECT_EQ(unsupported.message(), QStringLiteral("previous is not supported on this platform"));
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::failed);
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("unsupported"));
    EXPECT_EQ(desk.settledHistory()[0].statusCode, 501);
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Previous track command from Phone failed: Unsupported on this device"));

    // The host ran the call but reported false: 500 with the nativeMediaFailed code in the body.
    desk.fakeHost.answer(QStringLiteral("mediaNext"), ChannelResult::value(false));
    const Answer refused = post(QStringLiteral("/velkor/remote/media/next"), actionBody(pairId(), "next"));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, QByteArrayLiteral("{\"message\":\"mediaNext failed\",\"code\":\"nativeMediaFailed\"}"));
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("nativeMediaFailed"));
    EXPECT_EQ(desk.events.state()->code, QStringLiteral("nativeMediaFailed"));

    // A host error passes its own code into the 500 body and its message, "Grant it", into the
    // event text.
    desk.fakeHost.answer(QStringLiteral("mediaMute"), ChannelResult::error(QStringLiteral("accessibilityNotPermitted"),
                                                         QStringLiteral("Grant it")));
    const Answer untrusted = post(QStringLiteral("/velkor/remote/media/mute"), actionBody(pairId(), "mute"));
    EXPECT_EQ(untrusted.status, 500);
    EXPECT_EQ(untrusted.json().value(QStringLiteral("code")).toString(), QStringLiteral("accessibilityNotPermitted"));
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Mute command from Phone failed: Grant it"));
}

TEST_F(MediaRoutes, TheSenderClassifiesTheHostFailures)
{
    desk.fakeHost.answer(QStringLiteral("mediaNext"), ChannelResult::value(false));
    try {
        runTask(phone.commands.sendMediaAction(MediaAction::next, desk.asPeer()));
        ADD_FAILURE() << "no failure";
    } catch (const CommandError& e) {
        // The sender's error text has the form "[status/code] message".
        EXPECT_EQ(e.text(), QStringLiteral("[500/nativeMediaFailed] mediaNext failed"));
    }
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("nativeMediaFailed"));
    EXPECT_EQ(phone.settledHistory()[0].statusCode, 500);

    // Nothing answers mediaVolumeUp on the desk, so the desk replies 501. The phone records that
    // as unsupported and failed.
    EXPECT_THROW(runTask(phone.commands.sendMediaAction(MediaAction::volumeUp, desk.asPeer())), CommandError);
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("unsupported"));
    EXPECT_EQ(phone.settledHistory()[0].statusCode, 501);
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::failed);
}

// A state read that the host does not answer (a stalled sound server, say) does not hold
// back the answer to an action it carried out.
TEST_F(MediaRoutes, AnActionCarriedOutIsAnsweredWhateverTheStateReadDoes)
{
    // Left unset until the end, so any state read waits the whole time.
    OneShot<bool> stateGate;
    desk.fakeHost.setResponder([stateGate](QString method, QVariantMap) -> QCoro::Task<ChannelResult> {
        if (method != QLatin1String("getMediaState"))
            co_return ChannelResult::value(true);
        // Copied into the coroutine frame: lambda captures are not kept alive once the lambda
        // object is gone, but locals of the coroutine are.
        OneShot<bool> gate = stateGate;
        auto waiting = gate.wait();
        co_await waiting;
        co_return stateAnswer("playing");
    });
    QElapsedTimer took;
    took.start();
    const Answer a = post(QStringLiteral("/velkor/remote/media/play-pause"), actionBody(pairId(), "playPause"));
    EXPECT_EQ(a.status, 200);
    // The answer came well before any state read could finish, so it did not wait for one.
    EXPECT_LT(took.elapsed(), 3'000);
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaPlayPause")), 1);
    ASSERT_EQ(desk.settledHistory().size(), 1);
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::performed);
    // No state came back, so the entry has no playback state.
    EXPECT_FALSE(desk.settledHistory()[0].playbackState);
    // Releases the waiting state read and lets it finish before the fixture is torn down.
    stateGate.set(true);
    QCoreApplication::processEvents();
}

// A request whose sender hung up before it was carried out is dropped: nothing reaches the
// host, nothing is recorded, the log says why.
TEST_F(MediaRoutes, NothingIsCarriedOutForARequesterThatHungUp)
{
    desk.fakeHost.answer(QStringLiteral("getMediaState"), stateAnswer("playing"));
    desk.fakeHost.answer(QStringLiteral("mediaPlayPause"), ChannelResult::value(true));
    desk.urlLauncher.answer = true;
    // Each case calls the handler directly, not over HTTP, so the connection can be marked closed
    // before the handler starts.
    struct Route
    {
        const char* path;
        QByteArray body;
        QCoro::Task<HttpResponse> (*run)(test::DeviceCore& core, HttpRequest request);
        const char* logged;
    };
    const Route routes[] = {
        {"/velkor/remote/media/play-pause", actionBody(pairId(), "playPause"),
            [](test::DeviceCore& core, HttpRequest r) { return core.media.mediaAction(std::move(r)); },
            "[TCP] Dropped /MEDIA:play-pause from Phone: the requester has hung up"},
        {"/velkor/remote/open-url",
            QByteArrayLiteral("{\"pairId\":\"") + pairId().toUtf8() + "\",\"url\":\"https://example.org/\",\"ts\":1}",
            [](test::DeviceCore& core, HttpRequest r) {
                return core.media.openUrl(std::move(r), core.limiters.open);
            },
            "[TCP] Dropped /OPEN-URL from Phone: the requester has hung up"},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.path);
        auto watch = std::make_shared<ConnectionWatch>();
        // Closed before the handler runs, as if the sender had gone.
        watch->markClosed();
        HttpRequest request;
        request.method = "POST";
        request.path = QString::fromLatin1(route.path);
        // The last path segment, such as "play-pause", as the router would supply it.
        request.pathParameter = request.path.section(QLatin1Char('/'), -1);
        request.body.bytes = route.body;
        request.peerAddress = QHostAddress::LocalHost;
        request.connection = watch;
        runTask(route.run(desk, std::move(request)));
        EXPECT_TRUE(test::hasLogLine(desk.networkLog, QString::fromLatin1(route.logged)));
    }
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaPlayPause")), 0);
    // The open-url route launched nothing, even though the launcher was set to succeed.
    EXPECT_TRUE(desk.urlLauncher.launched.isEmpty());
    EXPECT_TRUE(desk.settledHistory().isEmpty());
}

} // namespace
} // namespace couchwave
