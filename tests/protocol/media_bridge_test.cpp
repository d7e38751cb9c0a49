/*
 * Tests of NativeMediaBridge against a fake platform host that records each method call and
 * returns scripted ChannelResults. They check which channel method each MediaAction calls and how
 * answers become NativeMediaException or UnsupportedOperationException, and how predictOutcome
 * reads getMediaState. openFileNatively is checked for its answers, a missing handler and a time
 * limit. The remaining tests cover ServerEventsNotifier's numbering and MediaController's
 * recording of incoming commands into history, plus its notice texts.
 */
#include "i18n/translation_settings.h"
#include "protocol/media_controller.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_events_notifier.h"

#include "support/fake_clock.h"
#include "support/device_core.h"
#include "support/fake_platform_channel_handler.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/settle_history.h"
#include "support/temp_config_home.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

class MediaBridge : public testing::Test
{
protected:
    SystemClock clock;
    test::FakePlatformChannelHandler host;
    // The channel forwards each call to host, and the bridge talks only to the channel, so
    // host.calls() shows everything it sent.
    PlatformChannel channel{&host};
    NativeMediaBridge bridge{channel, clock};
};

TEST_F(MediaBridge, EachActionCallsItsMethodAndCompletesOnTrue)
{
    // Seven actions, each with its own method name and no arguments.
    const std::pair<MediaAction, const char*> table[] = {
        {MediaAction::previous, "mediaPrevious"},
        {MediaAction::playPause, "mediaPlayPause"},
        {MediaAction::next, "mediaNext"},
        {MediaAction::volumeDown, "mediaVolumeDown"},
        {MediaAction::mute, "mediaMute"},
        {MediaAction::volumeUp, "mediaVolumeUp"},
        {MediaAction::fullScreen, "toggleFullScreen"},
    };
    for (const auto& [action, method] : table) {
        SCOPED_TRACE(method);
        // The answer is scripted before the call, because the bridge completes only on a true
        // answer.
        host.answer(QString::fromLatin1(method), ChannelResult::value(true));
        EXPECT_NO_THROW(runTask(bridge.perform(action)));
        ASSERT_FALSE(host.calls().isEmpty());
        EXPECT_EQ(host.calls().last().method, QString::fromLatin1(method));
        EXPECT_TRUE(host.calls().last().args.isEmpty());
    }
}

TEST_F(MediaBridge, AnythingButTrueIsNativeMediaFailed)
{
    // A false, an empty value and the integer 1 all fail; only a boolean true counts as success,
    // and the message names the method.
    for (const ChannelResult& answer : {ChannelResult::value(false), ChannelResult::value(), ChannelResult::value(1)}) {
        host.answer(QStringLiteral("mediaNext"), answer);
        try {
            runTask(bridge.perform(MediaAction::next));
            ADD_FAILURE() << "no failure";
        } catch (const NativeMediaException& e) {
            EXPECT_EQ(e.code(), QStringLiteral("nativeMediaFailed"));
            EXPECT_EQ(e.message(), QStringLiteral("mediaNext failed"));
        }
    }
}

TEST_F(MediaBridge, HostErrorsPassThroughWithTheirCode)
{
    // A host error keeps both its code and its message.
    host.answer(QStringLiteral("mediaMute"),
        ChannelResult::error(QStringLiteral("accessibilityNotPermitted"), QStringLiteral("Not trusted")));
    // Here the error's message is empty, so the message falls back to "<method> failed" while the
    // code is kept.
    host.answer(QStringLiteral("getMediaState"), ChannelResult::error(QStringLiteral("badArguments"), QString()));
    try {
        runTask(bridge.perform(MediaAction::mute));
        ADD_FAILURE() << "no failure";
    } catch (const NativeMediaException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("accessibilityNotPermitted"));
        EXPECT_EQ(e.message(), QStringLiteral("Not trusted"));
    }
    try {
        runTask(bridge.getMediaState());
        ADD_FAILURE() << "no failure";
    } catch (const NativeMediaException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("badArguments"));
        EXPECT_EQ(e.message(), QStringLiteral("getMediaState failed"));
    }
}

TEST_F(MediaBridge, NotImplementedAndNonNativeActionsAreUnsupported)
{
    // With no answer scripted for them, volumeUp and getMediaState are expected to be unsupported.
    EXPECT_THROW(runTask(bridge.perform(MediaAction::volumeUp)), UnsupportedOperationException);
    EXPECT_THROW(runTask(bridge.getMediaState()), UnsupportedOperationException);
    // Counted so the test can show that openUrl and openFile never reach the host.
    const int before = host.calls().size();
    try {
        runTask(bridge.perform(MediaAction::openUrl));
        ADD_FAILURE() << "no failure";
    } catch (const UnsupportedOperationException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("open-url is not a native action"));
    }
    EXPECT_THROW(runTask(bridge.perform(MediaAction::openFile)), UnsupportedOperationException);
    EXPECT_EQ(host.calls().size(), before);
}

TEST_F(MediaBridge, MediaStateIsReadFromTheHostMap)
{
    host.answer(QStringLiteral("getMediaState"),
        ChannelResult::value(QVariantMap{{QStringLiteral("playbackState"), QStringLiteral("playing")},
            {QStringLiteral("systemMuted"), true}, {QStringLiteral("ts"), 5}}));
    const MediaState state = runTask(bridge.getMediaState());
    EXPECT_EQ(state.playbackState, MediaPlaybackState::playing);
    EXPECT_EQ(state.systemMuted, std::optional<bool>(true));
}

TEST_F(MediaBridge, PredictionFollowsTheCurrentState)
{
    const auto stateWith = [this](QVariantMap map) {
        host.answer(QStringLiteral("getMediaState"), ChannelResult::value(map));
    };
    stateWith({{QStringLiteral("playbackState"), QStringLiteral("playing")}});
    // Playing predicts paused, and stopped predicts playing.
    EXPECT_EQ(runTask(bridge.predictOutcome(MediaAction::playPause)).playbackState,
        std::optional(MediaHistoryPlaybackState::paused));
    stateWith({{QStringLiteral("playbackState"), QStringLiteral("stopped")}});
    EXPECT_EQ(runTask(bridge.predictOutcome(MediaAction::playPause)).playbackState,
        std::optional(MediaHistoryPlaybackState::playing));
    // The state holds no systemMuted, so mute has nothing to predict.
    EXPECT_TRUE(runTask(bridge.predictOutcome(MediaAction::mute)).isEmpty());
    stateWith({{QStringLiteral("systemMuted"), false}});
    // A known unmuted state predicts muted.
    EXPECT_EQ(runTask(bridge.predictOutcome(MediaAction::mute)).systemMuted, std::optional(true));
    EXPECT_TRUE(runTask(bridge.predictOutcome(MediaAction::next)).isEmpty());

    // A host error gives an empty prediction rather than an exception.
    host.answer(QStringLiteral("getMediaState"), ChannelResult::error(QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_TRUE(runTask(bridge.predictOutcome(MediaAction::playPause)).isEmpty());
}

TEST_F(MediaBridge, OpenFileAnswers)
{
    host.answer(QStringLiteral("openFile"), ChannelResult::value(true));
    EXPECT_TRUE(runTask(openFileNatively(QStringLiteral("/m/a.mkv"), channel)));
    ASSERT_EQ(host.calls().size(), 1);
    // The path travels as the single "path" argument.
    EXPECT_EQ(host.calls()[0].args, (QVariantMap{{QStringLiteral("path"), QStringLiteral("/m/a.mkv")}}));

    host.answer(QStringLiteral("openFile"), ChannelResult::value(false));
    EXPECT_FALSE(runTask(openFileNatively(QStringLiteral("/m/a.mkv"), channel)));
    host.answer(QStringLiteral("openFile"), ChannelResult::error(QStringLiteral("badArguments"), QStringLiteral("no")));
    // Both a false answer and a host error give false instead of throwing.
    EXPECT_FALSE(runTask(openFileNatively(QStringLiteral("/m/a.mkv"), channel)));

    // A channel with no handler throws instead of answering false.
    PlatformChannel bare;
    EXPECT_THROW(runTask(openFileNatively(QStringLiteral("/m/a.mkv"), bare)), UnsupportedOperationException);
}

TEST_F(MediaBridge, OpenFileGivesUpOnASilentHost)
{
    // The host answers true, but only well after the limit.
    host.setResponder([](QString, QVariantMap) -> QCoro::Task<ChannelResult> {
        // The answer comes after 300 ms, far past the 20 ms limit below.
        auto pause = QCoro::sleepFor(300ms);
        co_await pause;
        co_return ChannelResult::value(true);
    });
    // The limit elapses first, so the result is false although the host later says true.
    EXPECT_FALSE(runTask(openFileNatively(QStringLiteral("/m/a.mkv"), channel, 20ms)));
    // The late answer lands on a settled waiter and changes nothing.
    runTask(QCoro::sleepFor(400ms));
}

TEST(ServerEvents, PushesCountFromOne)
{
    // No event exists before the first push. Ids then run 1, 2, 3 and each push emits
    // stateChanged, even when the text repeats.
    ServerEventsNotifier events;
    QSignalSpy spy(&events, &NotifierBase::stateChanged);
    EXPECT_FALSE(events.state());
    events.push(false, QStringLiteral("Same"));
    EXPECT_EQ(events.state()->id, 1);
    events.push(false, QStringLiteral("Same"));
    EXPECT_EQ(events.state()->id, 2);
    events.push(true, QStringLiteral("Bad"), QStringLiteral("accessibilityNotPermitted"));
    EXPECT_EQ(*events.state(), (ServerEvent{3, QStringLiteral("Bad"), true, QStringLiteral("accessibilityNotPermitted")}));
    EXPECT_EQ(spy.count(), 3);
}

FavoriteDevice phone()
{
    // editedAlias "Kitchen" over alias "Phone" lets the tests show that the edited name is the one
    // recorded and shown.
    FavoriteDevice sender = FavoriteDevice::create(QStringLiteral("id1"), QStringLiteral("fp"),
        QStringLiteral("10.0.0.2"), 53317, QStringLiteral("Phone"), DeviceType::android, std::nullopt, true, true,
        true, true, true, true);
    sender.editedAlias = QStringLiteral("Kitchen");
    return sender;
}

class IncomingRecord : public testing::Test
{
protected:
    // Declared first so the preferences store below opens under the temporary home; members are
    // built in declaration order.
    test::TempConfigHome home;
    test::FakeClock clock;
    // Opened before the notifiers that hold a reference to it.
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open();
    HistoryNotifier history{*store, [] { return HistorySettings{}; }, clock};
    ServerEventsNotifier events;
    FavoriteDevicesNotifier favorites{*store};
    NetworkLogNotifier networkLog{clock};
    test::FakePlatformChannelHandler host;
    PlatformChannel channel{&host};
    NativeMediaBridge bridge{channel, clock};
    test::FakeUrlLauncher urlLauncher;
    // English.
    TranslationSettings texts;
    SettingsNotifier settings{*store, texts};
    MediaIdTable mediaIds;
    // Declared last because it takes references to every member above.
    MediaController controller{history, events, favorites, networkLog, mediaIds, bridge, urlLauncher, settings, texts};
};

TEST_F(IncomingRecord, EntryCarriesTheSenderAndDetails)
{
    // Whatever peer fields the caller's entry carries, the sender's are recorded.
    controller.recordIncoming({.command = MediaAction::playPause, .result = MediaHistoryResult::performed,
                                  .alias = QStringLiteral("stale"), .statusCode = 200,
                                  .playbackState = MediaHistoryPlaybackState::paused},
        QStringLiteral("10.0.0.9"), phone());
    // History is read only after settleHistory.
    test::settleHistory(history);
    ASSERT_EQ(history.state().size(), 1);
    const MediaHistoryEntry& e = history.state()[0];
    EXPECT_EQ(e.direction, MediaHistoryDirection::incoming);
    // The alias comes from the sender's edited name, not the entry's "stale" one, and the
    // fingerprint and type come from the sender too. The ip is the address passed in, not the
    // sender's 10.0.0.2.
    EXPECT_EQ(e.alias, std::optional(QStringLiteral("Kitchen")));
    EXPECT_EQ(e.fingerprint, std::optional(QStringLiteral("fp")));
    EXPECT_EQ(e.deviceType, std::optional(DeviceType::android));
    EXPECT_EQ(e.ip, std::optional(QStringLiteral("10.0.0.9")));
    EXPECT_EQ(e.statusCode, std::optional(200));
    EXPECT_EQ(e.playbackState, std::optional(MediaHistoryPlaybackState::paused));

    // With no sender, no fingerprint or alias is recorded. Index 0 holds this newer entry.
    controller.recordIncoming({.command = MediaAction::mute, .result = MediaHistoryResult::failed},
        QStringLiteral("10.0.0.7"));
    test::settleHistory(history);
    EXPECT_EQ(history.state()[0].command, MediaAction::mute);
    EXPECT_EQ(history.state()[0].result, MediaHistoryResult::failed);
    EXPECT_FALSE(history.state()[0].fingerprint);
    EXPECT_FALSE(history.state()[0].alias);
}

TEST_F(IncomingRecord, AStorageFailureIsSwallowed)
{
    // With saving blocked, recordIncoming must not throw and history stays empty.
    home.blockPreferences();
    EXPECT_NO_THROW(controller.recordIncoming({.command = MediaAction::next}, QStringLiteral("10.0.0.9")));
    test::settleHistory(history);
    EXPECT_TRUE(history.state().isEmpty());
}

TEST_F(IncomingRecord, NoticesNameThePredictedOutcome)
{
    // A predicted paused gives "Pause", and with no prediction the text is "Play / Pause". Mute
    // gives "Mute", and a false fourth argument gives "Unmute".
    controller.noticeSuccess(phone(), MediaAction::playPause, MediaHistoryPlaybackState::paused);
    EXPECT_EQ(events.state()->text, QStringLiteral("Pause command received from Kitchen"));
    controller.noticeSuccess(phone(), MediaAction::playPause);
    EXPECT_EQ(events.state()->text, QStringLiteral("Play / Pause command received from Kitchen"));
    controller.noticeSuccess(phone(), MediaAction::mute);
    EXPECT_EQ(events.state()->text, QStringLiteral("Mute command received from Kitchen"));
    controller.noticeSuccess(phone(), MediaAction::mute, std::nullopt, false);
    EXPECT_EQ(events.state()->text, QStringLiteral("Unmute command received from Kitchen"));
    EXPECT_FALSE(events.state()->isError);

    controller.noticeFailure(phone(), MediaAction::mute, QStringLiteral("Not trusted"),
        QStringLiteral("accessibilityNotPermitted"));
    // The fifth push in this test, so its id is 5; it is marked as an error and keeps the host's
    // code.
    EXPECT_EQ(*events.state(), (ServerEvent{5, QStringLiteral("Mute command from Kitchen failed: Not trusted"), true,
                                   QStringLiteral("accessibilityNotPermitted")}));
}

} // namespace
} // namespace couchwave
