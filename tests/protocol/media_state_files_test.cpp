/*
 * Drives two in-process device cores, a desk that serves and a phone that sends, to check
 * media-state queries, file listing and opening, and URL opening against the desk's grants,
 * library folders and request budgets. The Peers fixture pairs the two, writes files into a
 * temporary media folder with a second folder kept outside the library, and can post raw JSON
 * straight to a desk route. Each test then reads what both sides kept: the desk's fake host calls,
 * each side's settled history, the desk's event state and the network logs. Commands only work
 * after pair(), and listing or opening needs setLibrary first.
 */
#include "net/api_route.h"
#include "net/request_error.h"
#include "protocol/media_library.h"
#include "protocol/url_launcher.h"

#include "support/device_core.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Carries both playback and volume fields, so the grant tests can see each group dropped on its
// own; ts 1234 is expected back under every grant that allows an answer.
ChannelResult stateAnswer()
{
    return ChannelResult::value(QVariantMap{{QStringLiteral("ts"), qint64(1234)},
        {QStringLiteral("playbackState"), QStringLiteral("playing")}, {QStringLiteral("systemMuted"), true},
        {QStringLiteral("systemVolume"), 0.5}, {QStringLiteral("nowPlayingTitle"), QStringLiteral("Song")}});
}

// Only the allow flags are set. openUrl and openFile default to true, so the media-state rows vary
// just playback and volume.
FavoriteDevice granting(bool playback, bool volume, bool openUrl = true, bool openFile = true)
{
    FavoriteDevice g;
    g.allow.playback = playback;
    g.allow.volume = volume;
    g.allow.openUrl = openUrl;
    g.allow.openFile = openFile;
    return g;
}

class Peers : public testing::Test
{
protected:
    // The phone records the desk first, then the desk records the phone with the grants the desk
    // will enforce. Calling it again re-pairs, so a loop can swap grants between rows.
    void pair(const FavoriteDevice& grants = FavoriteDevice())
    {
        phone.pairWith(desk);
        desk.pairWith(phone, grants);
    }
    // Dereferences the optional pair id, so pair() must have run first.
    QString pairId() const { return *phone.recordOf(desk)->pairId; }
    QString touch(const QString& relative) const
    {
        // Writes one byte and creates any missing parent folders. The returned path is the
        // uncanonical one under media.path().
        const QString file = media.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return file;
    }
    // The real path, as ids and the host see it.
    QString real(const QString& relative) const
    {
        // canonicalFilePath resolves links and yields an empty string for a file that does not
        // exist, so touch must come first.
        return QFileInfo(media.path() + QLatin1Char('/') + relative).canonicalFilePath();
    }
    // Returns the HTTP status, taken from a RequestError's answer when the request failed, or -1
    // when no answer came back at all. The body is copied out in both branches when answer is
    // given.
    int postStatus(const QString& path, const QByteArray& body, QByteArray* answer = nullptr)
    {
        try {
            const ApiResponse r = runTask(phone.clients.commandHttp().send(
                ApiRequest::postJson(apiUrl(path, QStringLiteral("127.0.0.1"), desk.port()), body)));
            if (answer)
                *answer = r.body;
            return r.status;
        } catch (const RequestError& e) {
            if (answer && e.answer())
                *answer = e.answer()->body;
            return e.answer() ? e.answer()->status : -1;
        }
    }
    QByteArray urlBody(const QString& url) const
    {
        // The body of an open-url post, with the real pair id, a caller-chosen URL and ts 1.
        return QJsonDocument(QJsonObject{{QStringLiteral("pairId"), pairId()}, {QStringLiteral("url"), url},
                                 {QStringLiteral("ts"), 1}})
            .toJson(QJsonDocument::Compact);
    }

    // media is the one library folder; outside holds files that links point at but that must never
    // be listed or opened.
    QTemporaryDir media;
    QTemporaryDir outside;
    test::DeviceCore desk{QStringLiteral("alpha"), QStringLiteral("Desk")};
    test::DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
};

// Rows trace the filtering: without playback the state falls to unknown but volume stays; without
// volume both mute and level come back empty while playback stays.
TEST_F(Peers, MediaStateShowsOnlyWhatTheGrantsCover)
{
    desk.fakeHost.answer(QStringLiteral("getMediaState"), stateAnswer());
    struct Row
    {
        bool playback;
        bool volume;
        MediaPlaybackState state;
        std::optional<bool> muted;
        std::optional<double> volumeLevel;
    };
    const Row rows[] = {
        {true, true, MediaPlaybackState::playing, true, 0.5},
        {false, true, MediaPlaybackState::unknown, true, 0.5},
        {true, false, MediaPlaybackState::playing, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.playback << row.volume);
        // Re-pairing replaces the desk's grants for this row only.
        pair(granting(row.playback, row.volume));
        const MediaStateResult result = runTask(phone.commands.fetchMediaState(desk.asPeer()));
        EXPECT_TRUE(result.reachable);
        ASSERT_TRUE(result.state);
        EXPECT_EQ(result.state->playbackState, row.state);
        EXPECT_EQ(result.state->systemMuted, row.muted);
        EXPECT_EQ(result.state->systemVolume, row.volumeLevel);
        EXPECT_EQ(result.state->ts, 1234);
    }
    // Neither: refused, but the target answered.
    pair(granting(false, false));
    // With both grants off the desk refuses, yet reachable stays true because an answer came back.
    const MediaStateResult refused = runTask(phone.commands.fetchMediaState(desk.asPeer()));
    EXPECT_FALSE(refused.state);
    EXPECT_TRUE(refused.reachable);
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Rejected /MEDIA:state from Phone: no permission")));
    // No history and no notice for state queries.
    EXPECT_TRUE(desk.settledHistory().isEmpty());
    EXPECT_TRUE(phone.settledHistory().isEmpty());
    EXPECT_FALSE(desk.events.state());
}

TEST_F(Peers, MediaStateFailures)
{
    // Default grants, and no getMediaState answer is scripted, so the host side is unimplemented.
    pair();
    // Not implemented by the host.
    MediaStateResult r = runTask(phone.commands.fetchMediaState(desk.asPeer()));
    EXPECT_FALSE(r.state);
    EXPECT_TRUE(r.reachable);
    try {
        // A GET without pairId is refused with 400 before the host is involved.
        runTask(phone.clients.mediaStateHttp().send(ApiRequest::get(apiUrlWithQuery(ApiRoute::mediaState, desk.asPeer()))));
        ADD_FAILURE();
    } catch (const RequestError& e) {
        ASSERT_TRUE(e.answer());
        EXPECT_EQ(e.answer()->status, 400);
        EXPECT_EQ(e.answer()->body, QByteArrayLiteral("{\"message\":\"Missing pairId\"}"));
    }
    try {
        // With the pair id the request reaches the host, whose missing handler gives 501,
        // classified as unsupported.
        runTask(phone.clients.mediaStateHttp().send(
            ApiRequest::get(apiUrlWithQuery(ApiRoute::mediaState, desk.asPeer(), {{QStringLiteral("pairId"), pairId()}}))));
        ADD_FAILURE();
    } catch (const RequestError& e) {
        ASSERT_TRUE(e.answer());
        EXPECT_EQ(e.answer()->status, 501);
        EXPECT_EQ(classifyRequestError(e), QStringLiteral("unsupported"));
    }

    // A device nobody answers at: not reachable.
    Device gone = desk.asPeer();
    // gone keeps the address the desk had, so the next query finds no server there.
    desk.stop();
    r = runTask(phone.commands.fetchMediaState(gone));
    EXPECT_FALSE(r.state);
    EXPECT_FALSE(r.reachable);

    // Without a paired record nothing is asked.
    Device stranger = gone;
    // A changed fingerprint matches no record at the phone, so no request is made and reachable is
    // false.
    stranger.fingerprint = QStringLiteral("00");
    EXPECT_FALSE(runTask(phone.commands.fetchMediaState(stranger)).reachable);
}

TEST_F(Peers, ListsFilesNeverLinksAndOpensOnlyInsideTheFolders)
{
    pair();
    // Extensions match regardless of case: Movie.MKV is listed for "mkv".
    touch(QStringLiteral("Movie.MKV"));
    touch(QStringLiteral("shows/clip.mp4"));
    touch(QStringLiteral("notes.txt"));
    QFile secret(outside.path() + QStringLiteral("/secret.mp4"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), media.path() + QStringLiteral("/link.mp4")));
    ASSERT_TRUE(QFile::link(outside.path(), media.path() + QStringLiteral("/elsewhere")));
    // notes.txt is left out by extension, and link.mp4 and the elsewhere link are both left out of
    // the listing.
    desk.setLibrary({media.path()}, {QStringLiteral("mkv"), QStringLiteral("mp4")});

    const RemoteFileList list = runTask(phone.commands.listFiles(desk.asPeer()));
    EXPECT_FALSE(list.truncated);
    QStringList names;
    for (const MediaFileDto& f : list.files)
        names.append(f.name);
    // Two files are expected, in this order, which also makes files[1] Movie.MKV below.
    EXPECT_EQ(names, (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("Movie.MKV")}));
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[MEDIA] Listed 2 files for Phone")));
    EXPECT_TRUE(test::hasLogLine(phone.networkLog, QStringLiteral("[TCP] Sending /MEDIA:files to Desk, 127.0.0.1")));
    EXPECT_TRUE(desk.settledHistory().isEmpty());

    desk.fakeHost.answer(QStringLiteral("openFile"), ChannelResult::value(true));
    // Opens Movie.MKV by the id the listing returned.
    runTask(phone.commands.openFile(list.files[1].id, list.files[1].name, desk.asPeer()));
    ASSERT_EQ(desk.fakeHost.calls().size(), 1);
    // The host receives the canonical path, not the name or the id.
    EXPECT_EQ(desk.fakeHost.calls()[0].args.value(QStringLiteral("path")).toString(), real(QStringLiteral("Movie.MKV")));
    // History records the file name as url, with the id kept in fileId; index 0 is the newest
    // entry.
    EXPECT_EQ(desk.settledHistory()[0].url, QStringLiteral("Movie.MKV"));
    EXPECT_EQ(desk.settledHistory()[0].fileId, list.files[1].id);
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::performed);
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Open file command received from Phone"));
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[OPEN-FILE] Movie.MKV from Phone")));
    EXPECT_EQ(phone.settledHistory()[0].url, QStringLiteral("Movie.MKV"));
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::performed);

    // A file outside the folders is never opened, not through a link and not by its own id.
    for (const QString& path : {media.path() + QStringLiteral("/link.mp4"), secret.fileName(),
             media.path() + QStringLiteral("/elsewhere/secret.mp4")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            runTask(phone.commands.openFile(mediaFileId(path), QStringLiteral("secret.mp4"), desk.asPeer()));
            ADD_FAILURE();
        } catch (const CommandError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("[404] File not available"));
        }
        // Each refusal becomes the newest history entry on both sides, replacing the successful
        // open at index 0.
        EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("invalid-file"));
        EXPECT_EQ(desk.settledHistory()[0].statusCode, 404);
        EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("invalid-file"));
    }
    // Still one host call, the Movie.MKV open.
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("openFile")), 1);
}

TEST_F(Peers, AnIdNotYetListedIsFoundByOneMoreScan)
{
    pair();
    desk.setLibrary({media.path()}, {QStringLiteral("mp4")});
    // The file appears after setLibrary and before any listing, so the desk does not know its id
    // yet.
    touch(QStringLiteral("new.mp4"));
    desk.fakeHost.answer(QStringLiteral("openFile"), ChannelResult::value(true));
    // Nobody listed the folder since the file appeared.
    runTask(phone.commands.openFile(mediaFileId(real(QStringLiteral("new.mp4"))), QStringLiteral("new.mp4"), desk.asPeer()));
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("openFile")), 1);

    // The re-scan shares the listing's budget: once it is spent, an unknown id is not
    // looked for again.
    for (int i = 0; i < 20; ++i)
        desk.limiters.files.tryAcquire(QStringLiteral("127.0.0.1"));
    // A second unknown file; with the budget gone there is no re-scan, the open throws and the
    // host count stays at 1.
    touch(QStringLiteral("later.mp4"));
    EXPECT_THROW(runTask(phone.commands.openFile(mediaFileId(real(QStringLiteral("later.mp4"))),
                     QStringLiteral("later.mp4"), desk.asPeer())),
        CommandError);
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("openFile")), 1);
}

TEST_F(Peers, OpenFileHostAnswers)
{
    pair();
    desk.setLibrary({media.path()}, {QStringLiteral("mp4")});
    touch(QStringLiteral("a.mp4"));
    // A listing first, so the id is already known and only the host's answer varies.
    const QString id = runTask(phone.commands.listFiles(desk.asPeer())).files[0].id;

    // Not implemented.
    EXPECT_THROW(runTask(phone.commands.openFile(id, QStringLiteral("a.mp4"), desk.asPeer())), CommandError);
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("unsupported"));
    EXPECT_EQ(desk.settledHistory()[0].statusCode, 501);
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("unsupported"));

    // The host answers false: the desk replies 500 and records "server-error".
    desk.fakeHost.answer(QStringLiteral("openFile"), ChannelResult::value(false));
    try {
        runTask(phone.commands.openFile(id, QStringLiteral("a.mp4"), desk.asPeer()));
        ADD_FAILURE();
    } catch (const CommandError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("[500] Open file failed"));
    }
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("server-error"));
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Open file command from Phone failed: Action failed"));
}

TEST_F(Peers, FilesNeedTheOpenFileGrant)
{
    // Every grant except openFile.
    pair(granting(true, true, true, false));
    try {
        // Listing alone needs the openFile grant and is refused with 403.
        runTask(phone.commands.listFiles(desk.asPeer()));
        ADD_FAILURE();
    } catch (const CommandError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("[403] No permission for open-file"));
    }
    // "abc" matches no file, yet the refusal is no-permission, so the grant is checked before the
    // id is looked up, and the id is still recorded.
    EXPECT_THROW(runTask(phone.commands.openFile(QStringLiteral("abc"), QStringLiteral("a.mp4"), desk.asPeer())),
        CommandError);
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("no-permission"));
    EXPECT_EQ(desk.settledHistory()[0].fileId, QStringLiteral("abc"));
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Open file command from Phone failed: No permission"));
}

TEST_F(Peers, OpenUrlRules)
{
    pair();
    try {
        // A non-http scheme is refused with 400 and recorded with the URL as sent, and it sets no
        // event.
        runTask(phone.commands.openUrl(desk.asPeer(), QStringLiteral("ftp://files.example/a")));
        ADD_FAILURE();
    } catch (const CommandError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("[400] Only http/https URLs are allowed"));
    }
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("invalid-url"));
    EXPECT_EQ(desk.settledHistory()[0].url, QStringLiteral("ftp://files.example/a"));
    EXPECT_EQ(phone.settledHistory()[0].reason, QStringLiteral("invalid-url"));
    EXPECT_FALSE(desk.events.state());

    // Surrounding spaces are trimmed and the scheme and host lowercased before launch and before
    // recording; the log names only the host.
    runTask(phone.commands.openUrl(desk.asPeer(), QStringLiteral(" HTTPS://Example.org/watch?v=1 ")));
    ASSERT_EQ(desk.urlLauncher.launched.size(), 1);
    EXPECT_EQ(desk.urlLauncher.launched[0], QUrl(QStringLiteral("https://example.org/watch?v=1")));
    EXPECT_EQ(desk.settledHistory()[0].url, QStringLiteral("https://example.org/watch?v=1"));
    EXPECT_EQ(desk.settledHistory()[0].result, MediaHistoryResult::performed);
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[OPEN-URL] example.org from Phone")));
    EXPECT_EQ(desk.events.state()->text, QStringLiteral("Open URL command received from Phone"));

    // The launcher reports failure, so the desk answers 500; postStatus is used to read that body.
    desk.urlLauncher.answer = false;
    QByteArray answer;
    EXPECT_EQ(postStatus(QStringLiteral("/velkor/remote/open-url"), urlBody(QStringLiteral("http://x")), &answer), 500);
    EXPECT_EQ(answer, QByteArrayLiteral("{\"message\":\"Open URL failed\"}"));
    EXPECT_EQ(desk.settledHistory()[0].reason, QStringLiteral("server-error"));
}

TEST_F(Peers, TheOpenBudgetIsCheckedBeforeTheUrl)
{
    pair();
    // Twenty invalid URLs still each get 400, so each one spends a token before the URL is
    // checked.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(postStatus(QStringLiteral("/velkor/remote/open-url"), urlBody(QStringLiteral("gopher://x"))), 400);
    QByteArray answer;
    // The 21st is the first refused, so the open budget starts at 20 tokens.
    EXPECT_EQ(postStatus(QStringLiteral("/velkor/remote/open-url"), urlBody(QStringLiteral("gopher://x")), &answer), 429);
    EXPECT_EQ(answer, QByteArrayLiteral("{\"message\":\"Too many requests\"}"));
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Rejected /OPEN-URL from Phone: rate limit")));
    // Three seconds give one token back.
    desk.clock.advance(3'000);
    // One token every three seconds refills 20 a minute, and the spent budget allows just this one
    // more request.
    EXPECT_EQ(postStatus(QStringLiteral("/velkor/remote/open-url"), urlBody(QStringLiteral("gopher://x"))), 400);
}

TEST(AllowedUrl, OnlyHttpAndHttpsWithAHost)
{
    const std::pair<QString, std::optional<QString>> table[] = {
        {QStringLiteral(" HTTPS://x "), QStringLiteral("https://x")},
        {QStringLiteral("http://example.org:8080/a?b=c#d"), QStringLiteral("http://example.org:8080/a?b=c#d")},
        {QStringLiteral("ftp://x"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("example.org"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("http://exa mple.org"), std::nullopt},
        {QStringLiteral("https://münchen.de/straße?q=ü"), QStringLiteral("https://münchen.de/straße?q=ü")},
        // Written out for people: escapes decoded where that stays unambiguous.
        {QStringLiteral("https://example.org/a%20b"), QStringLiteral("https://example.org/a b")},
        {QStringLiteral("https://x/") + QString(4096 - 10, QLatin1Char('a')), QStringLiteral("https://x/") + QString(4086, QLatin1Char('a'))},
        {QStringLiteral("https://x/") + QString(4096 - 9, QLatin1Char('a')), std::nullopt},
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text.left(40).toStdString());
        const std::optional<QUrl> url = parseAllowedUrl(text);
        // A mismatch in acceptance fails here, so the text comparison below runs only when both
        // sides accepted.
        EXPECT_EQ(url.has_value(), expected.has_value());
        if (url && expected) {
            EXPECT_EQ(url->toString(), *expected);
        }
    }
}

TEST(AllowedUrl, ALauncherThatDoesNotAnswerCountsAsFailed)
{
    test::FakeUrlLauncher launcher;
    // A silent launcher never answers, so after the 20 ms wait the launch counts as failed.
    launcher.silent = true;
    EXPECT_FALSE(runTask(launchExternalUrl(launcher, QUrl(QStringLiteral("https://x")), 20ms)));
    launcher.silent = false;
    EXPECT_TRUE(runTask(launchExternalUrl(launcher, QUrl(QStringLiteral("https://x")), 20ms)));
}

} // namespace
} // namespace couchwave
