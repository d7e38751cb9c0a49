/*
 * Tests providers as they are wired in a whole application instance, test::AppInstance, rather
 * than in separate parts. It checks how the device describes itself before its server runs. It
 * checks that the media file listing reads the folder and extension settings current at each
 * request. It also checks that two started instances pair and carry out a command end to end, with
 * history and events recorded on both sides.
 */
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "net/rate_limiter.h"
#include "protocol/media_controller.h"
#include "protocol/server_events_notifier.h"
#include "protocol/this_device_notifier.h"

#include "support/app_instance.h"
#include "support/settle_history.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "wiring/app_providers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

TEST(MediaProviders, ThisDeviceBeforeTheServerRuns)
{
    test::AppInstance instance(QStringLiteral("Den"));
    const Device me = instance.read(thisDeviceProvider).state();
    EXPECT_EQ(me.fingerprint, instance.fingerprint());
    EXPECT_EQ(me.fingerprint.size(), 40);
    // No server runs yet, so there is no port to give.
    EXPECT_EQ(me.port, -1);
    // The alias is "-" here, not the "Den" the instance was created with.
    EXPECT_EQ(me.alias, QStringLiteral("-"));
    EXPECT_EQ(me.deviceType, DeviceType::linux);
    EXPECT_EQ(me.deviceModel, QStringLiteral("Linux"));
}

TEST(MediaProviders, TheListingReadsTheMediaSettingsOfTheMoment)
{
    test::AppInstance instance(QStringLiteral("Den"));
    QTemporaryDir media;
    // Empty files are enough; only the extensions decide what is listed.
    for (const char* name : {"a.mkv", "b.avi", "c.mp3"}) {
        QFile file(media.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The sender is saved with both ids before any request is made.
    FavoriteDevice sender = FavoriteDevice::create(QStringLiteral("den-id-for-phone"), QStringLiteral("ff"),
        QStringLiteral("127.0.0.1"), 41286, QStringLiteral("Phone"), DeviceType::android, std::nullopt, true, true,
        true, true, true, true);
    sender.pairId = QStringLiteral("phone-id-for-den");
    runTask(instance.read(favoriteDevicesProvider).save(sender));
    SettingsNotifier& settings = instance.read(settingsProvider);
    runTask(settings.addMediaFolder(media.path()));
    // Of a.mkv, b.avi and c.mp3, this allows the first and last, so two are listed.
    runTask(settings.setMediaFileExtensions({QStringLiteral("mkv"), QStringLiteral("mp3")}));

    HttpRequest request;
    request.method = "GET";
    request.peerAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    request.query = "pairId=den-id-for-phone";
    SystemClock clock;
    // One limiter is passed to both listing requests.
    RateLimiter files(20, clock);
    const HttpResponse answer = runTask(instance.read(mediaControllerProvider).listFiles(request, files));
    ASSERT_EQ(answer.status, 200);
    const QJsonObject listing = QJsonDocument::fromJson(answer.body).object();
    EXPECT_EQ(listing.value(QStringLiteral("files")).toArray().size(), 2);

    // Only b.avi matches now. The same controller answers with one file, with no restart, so
    // settings are read at request time.
    runTask(settings.setMediaFileExtensions({QStringLiteral("avi")}));
    const HttpResponse again = runTask(instance.read(mediaControllerProvider).listFiles(request, files));
    EXPECT_EQ(QJsonDocument::fromJson(again.body).object().value(QStringLiteral("files")).toArray().size(), 1);
}

// Two instances as the application wires them, each over its own container: the sender's
// first command pairs through the receiver's pair route, then is carried out.
TEST(MediaProviders, TwoInstancesPairAndControlEachOther)
{
    test::AppInstance desk(QStringLiteral("Desk"));
    test::AppInstance phone(QStringLiteral("Phone"));
    desk.start();
    phone.start();
    // The host reports "playing" before the toggle.
    desk.fakeHost.answer(QStringLiteral("getMediaState"),
        ChannelResult::value(QVariantMap{{QStringLiteral("playbackState"), QStringLiteral("playing")}}));
    desk.fakeHost.answer(QStringLiteral("mediaPlayPause"), ChannelResult::value(true));

    runTask(phone.read(commandClientProvider).sendMediaAction(MediaAction::playPause, desk.asPeer()));

    // A single question at the desk covers the whole exchange, pairing included.
    EXPECT_EQ(desk.decision->asked.size(), 1);
    EXPECT_EQ(desk.fakeHost.callCount(QStringLiteral("mediaPlayPause")), 1);
    test::settleHistory(desk.read(historyProvider));
    const QList<MediaHistoryEntry>& received = desk.read(historyProvider).state();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].result, MediaHistoryResult::performed);
    EXPECT_EQ(received[0].alias, QStringLiteral("Phone"));
    // "playing" toggled by play-pause is recorded as paused.
    EXPECT_EQ(received[0].playbackState, MediaHistoryPlaybackState::paused);
    EXPECT_EQ(desk.read(serverEventsProvider).state()->text, QStringLiteral("Pause command received from Phone"));
    test::settleHistory(phone.read(historyProvider));
    const QList<MediaHistoryEntry>& sent = phone.read(historyProvider).state();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].result, MediaHistoryResult::performed);
    EXPECT_EQ(sent[0].alias, QStringLiteral("Desk"));
    // The phone described itself with its running server.
    const std::optional<FavoriteDevice> atDesk = desk.read(favoriteDevicesProvider).find(phone.fingerprint());
    ASSERT_TRUE(atDesk);
    // The desk's record carries the port of the phone's running server, not the -1 seen before
    // start.
    EXPECT_EQ(atDesk->port, phone.asPeer().port);
    EXPECT_EQ(atDesk->alias, QStringLiteral("Phone"));
}

} // namespace
} // namespace couchwave
