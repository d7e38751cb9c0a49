/*
 * Tests the remote control panel's model and its QML sheet against a paired device, "Den", whose
 * every answer comes from lambdas in PanelHooks set up by the fixture. State reads come from a
 * queue of results, and probes and commands wait on OneShot gates, so a test decides when each
 * suspended step resumes. The model gets a FakeClock and kNoPolls, so nothing reads state on its
 * own: tests call poll() or refreshMediaState() and move the clock themselves. The sheet tests
 * load a root window, push the panel as a route on ui.navigator and check labels, layout, focus,
 * hints and that no QML warning appeared.
 */
#include "ui/ui_fixture.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include "core/one_shot.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/native_media_bridge.h"
#include "ui/media/remote_control_panel_model.h"
#include "ui/media/remote_panel_prompts.h"
#include "ui/media/remote_target.h"
#include "ui/media/this_device_media.h"
#include "ui/media/this_device_target.h"
#include "ui/shell/notices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace couchwave {
namespace {

// One notice as the tests compare it: its text plus whether it was an error and whether it was
// shown at the top.
struct Notice
{
    QString text;
    bool error = false;
    bool top = false;
};

// Keeps every notice in the order shown, reducing type and position to the two flags of Notice.
class RecordedNotices final : public Notices
{
public:
    void show(const QString& message, SnackbarPosition position, SnackbarType type) override
    {
        shown.push_back({message, type == SnackbarType::error, position == SnackbarPosition::top});
    }
    std::vector<Notice> shown;
};

// Only playback and system mute are set; every other MediaState field keeps its default.
MediaState stateOf(MediaPlaybackState playback, std::optional<bool> muted)
{
    MediaState state;
    state.playbackState = playback;
    state.systemMuted = muted;
    return state;
}

// Lets a test start a press, act while the command is still suspended on commandAnswer, and see
// its end through done; done must outlive the task, so callers keep it in scope until waitFor sees
// it true.
QCoro::Task<void> pressAndMark(RemoteControlPanelModel& model, int action, bool& done)
{
    auto pressing = model.runAction(action);
    co_await pressing;
    done = true;
}

// No poll, and no reads after a command: each read is the test's.
const RemotePanelTiming kNoPolls{std::chrono::milliseconds(0), {}};

// Lets queued coroutine resumptions run.
void settle()
{
    // Runs a fixed five passes of the event loop, so a chain of resumptions deeper than that can
    // still be pending when it returns.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What a paired target and the screens answer, each step given by the test.
struct PanelHooks
{
    // The record returned when pairedRecord has none for the fingerprint.
    FavoriteDevice favorite;
    // Both lookups receive the fingerprint lowercased by HookedTarget.
    std::function<std::optional<FavoriteDevice>(const QString& fingerprint)> pairedRecord;
    std::function<std::optional<Device>(const QString& fingerprint)> nearbyDevice;
    std::function<QCoro::Task<MediaStateResult>(Device)> fetchState;
    std::function<QCoro::Task<bool>(Device)> refreshNearby;
    std::function<QCoro::Task<void>(
        MediaAction, Device, std::optional<MediaHistoryPlaybackState>, std::optional<bool>)>
        sendAction;
    std::function<QCoro::Task<void>(Device, QString url)> sendUrl;
    std::function<QCoro::Task<MediaFileListDto>(Device)> listFiles;
    std::function<QCoro::Task<void>(QString fileId, QString fileName, Device)> sendFile;
    // An empty optional stands for a dismissed prompt.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> initialText)> askUrl;
    // May be left empty; HookedPrompts then answers with no file chosen.
    std::function<QCoro::Task<std::optional<MediaFileDto>>(FileBrowserInput)> browseFiles;
    std::function<void()> close;
};

// A paired device as the hooks answer for it; the grants are the target's own.
class HookedTarget final : public RemoteTarget
{
public:
    // Takes the hooks by value, so a model built by open() keeps the lambdas set before it; the
    // lambdas capture the fixture, so later changes to record, listed or the gates still reach it.
    explicit HookedTarget(PanelHooks hooks) : h(std::move(hooks)) {}

    FavoriteDevice record() const override
    {
        // Looks the record up by the lowercased fingerprint of favorite and falls back to favorite
        // itself.
        return h.pairedRecord(h.favorite.fingerprint.toLower()).value_or(h.favorite);
    }
    std::optional<Device> device(const FavoriteDevice& record) const override
    {
        // An empty answer means the device is not nearby, which the panel shows as offline.
        return h.nearbyDevice(record.fingerprint.toLower());
    }
    QCoro::Task<MediaStateResult> readState(Device device) override { return h.fetchState(std::move(device)); }
    void sighted(const Device&) override {}
    // Waits for the probe to finish; its bool answer is discarded.
    QCoro::Task<void> recheck(Device device) override
    {
        auto probing = h.refreshNearby(std::move(device));
        co_await probing;
    }
    QCoro::Task<void> perform(MediaAction action, Device device, std::optional<MediaHistoryPlaybackState> playback,
        std::optional<bool> mute) override
    {
        return h.sendAction(action, std::move(device), playback, mute);
    }
    // The URL reaches the hook as text, so tests compare the exact string that would be opened.
    QCoro::Task<void> openUrl(Device device, QUrl url) override { return h.sendUrl(std::move(device), url.toString()); }
    QCoro::Task<MediaFileListDto> listFiles(Device device) override { return h.listFiles(std::move(device)); }
    QCoro::Task<void> openFile(Device device, MediaFileDto file) override
    {
        // Only the file's id and name go to the hook, ahead of the device.
        return h.sendFile(file.id, file.name, std::move(device));
    }
    // Never explains a failure itself, so the panel's own notice is shown.
    QCoro::Task<bool> explainFailure(NativeMediaException) override { co_return false; }
    QString resultText(const Translations& texts, const ResultTextArgs& args, const QString& name) const override
    {
        return outgoingResultText(texts, args, name);
    }
    std::optional<QString> browserName(const QString& name) const override { return name; }

private:
    PanelHooks h;
};

// Prompts that answer from the hooks, with an empty clipboard.
class HookedPrompts final : public RemotePanelPrompts
{
public:
    explicit HookedPrompts(PanelHooks hooks) : h(std::move(hooks)) {}

    QString clipboardText() const override { return {}; }
    QCoro::Task<std::optional<QString>> askUrl(std::optional<QString> initialText) override
    {
        return h.askUrl(std::move(initialText));
    }
    QCoro::Task<std::optional<MediaFileDto>> browseFiles(FileBrowserInput input) override
    {
        // An unset hook gives the same result as a browser closed without a choice.
        if (!h.browseFiles)
            return noFile();
        return h.browseFiles(std::move(input));
    }
    // Closing is a no-op unless the test set a close hook.
    void close() override
    {
        if (h.close)
            h.close();
    }

private:
    static QCoro::Task<std::optional<MediaFileDto>> noFile() { co_return std::nullopt; }
    PanelHooks h;
};

// This device's media: the state is paused, every action ends as the test says, and the
// history entries are kept in order.
class ScriptedMedia final : public ThisDeviceMedia
{
public:
    // Every read reports paused and not muted.
    QCoro::Task<MediaState> state() override { co_return stateOf(MediaPlaybackState::paused, false); }
    QCoro::Task<ActionOutcome> predictOutcome(MediaAction) override { co_return ActionOutcome{}; }
    // When failure is set, the exception it makes is thrown inside the coroutine, so the awaiting
    // panel sees the action fail; otherwise the action succeeds.
    QCoro::Task<void> perform(MediaAction) override
    {
        if (failure)
            std::rethrow_exception(failure());
        co_return;
    }
    QCoro::Task<bool> launchUrl(QUrl) override { co_return true; }
    QCoro::Task<MediaFileListDto> scan() override { co_return MediaFileListDto{}; }
    std::optional<QString> resolve(const QString&) override { return std::nullopt; }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<bool> explainFailure(NativeMediaException) override { co_return false; }
    // recorded must be set before the panel records, since calling an empty std::function throws.
    void record(MediaHistoryEntry entry) override { recorded(std::move(entry)); }

    std::function<std::exception_ptr()> failure;
    std::function<void(MediaHistoryEntry)> recorded;
};

// A panel for the paired device "Den", whose answers the test gives one by one.
class RemotePanel : public ::testing::Test
{
protected:
    test::UiObjects ui;
    // record and device share fingerprint, alias and address, and listed starts as device, so the
    // target counts as nearby until a probe or test clears it.
    void SetUp() override
    {
        record.fingerprint = QStringLiteral("ab12");
        record.alias = QStringLiteral("Den");
        record.ip = QStringLiteral("10.0.0.7");
        record.pairId = QStringLiteral("p");
        device.fingerprint = record.fingerprint;
        device.alias = record.alias;
        device.ip = record.ip;
        listed = device;
        parts.favorite = record;
        // Ignores the fingerprint and returns the fixture's current record, so a grant changed by
        // a test shows on the model's next refresh.
        parts.pairedRecord = [this](const QString&) { return std::optional<FavoriteDevice>(record); };
        parts.nearbyDevice = [this](const QString&) { return listed; };
        // Counts every read; takes the next queued result, or a default MediaStateResult once the
        // queue is empty.
        parts.fetchState = [this](Device) -> QCoro::Task<MediaStateResult> {
            ++fetches;
            MediaStateResult result;
            if (!polls.empty()) {
                result = polls.front();
                polls.pop_front();
            }
            co_return result;
        };
        // Counts the probe, stays suspended until probeAnswer is set, then clears listed, so the
        // device is no longer nearby, and reports false.
        parts.refreshNearby = [this](Device) -> QCoro::Task<bool> {
            ++probes;
            auto waiting = probeAnswer.wait();
            co_await waiting;
            listed.reset();
            co_return false;
        };
        // The action is recorded before the wait, so sent shows a press whose command is still
        // pending; once commandAnswer is set, failWith, if any, makes the command fail.
        parts.sendAction = [this](MediaAction action, Device, std::optional<MediaHistoryPlaybackState> playback,
                               std::optional<bool> mute) -> QCoro::Task<void> {
            sent.push_back(action);
            Q_UNUSED(playback);
            Q_UNUSED(mute);
            auto waiting = commandAnswer.wait();
            co_await waiting;
            if (failWith)
                std::rethrow_exception(failWith);
        };
        parts.sendUrl = [this](Device, QString url) -> QCoro::Task<void> {
            sentUrls.append(url);
            co_return;
        };
        // Answers with whatever typedUrl holds when the prompt is opened.
        parts.askUrl = [this](std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return typedUrl; };
        parts.close = [this] { ++closes; };
    }

    // Queues the initial state as a reachable first read and settles, so the model's first read
    // takes it; with no argument that read has no state but the target is reachable.
    std::unique_ptr<RemoteControlPanelModel> open(std::optional<MediaState> initial = std::nullopt)
    {
        polls.push_back({initial, true});
        // Target and prompts each copy parts, so hooks changed after this call do not reach this
        // model.
        auto model = std::make_unique<RemoteControlPanelModel>(std::make_unique<HookedTarget>(parts),
            std::make_unique<HookedPrompts>(parts), notices, ui.texts, clock, kNoPolls);
        settle();
        return model;
    }
    // The target lists one file, "Concert.mkv" (id "f1"), and the panel opens the real file
    // browser over it.
    void offerOneFile(SettingsNotifier& settings)
    {
        MediaFileDto concert;
        concert.id = QStringLiteral("f1");
        concert.name = QStringLiteral("Concert.mkv");
        concert.ext = QStringLiteral("mkv");
        concert.folderLabel = QStringLiteral("Videos");
        // One file in the listing, with false as the listing's second field.
        parts.listFiles = [concert](Device) -> QCoro::Task<MediaFileListDto> {
            co_return MediaFileListDto{{concert}, false};
        };
        // The real file browser opens on ui.navigator; settings is captured by reference, so it
        // must outlive every panel opened with these hooks.
        parts.browseFiles = [this, &settings](FileBrowserInput input) {
            return openFileBrowser(ui.navigator, settings, ui.texts, std::move(input));
        };
    }
    // Queues one result and runs a refresh to completion; results are taken in order, so a queued
    // one not yet read would answer first.
    void poll(RemoteControlPanelModel& model, std::optional<MediaState> state, bool reachable = true)
    {
        polls.push_back({state, reachable});
        test::runTask(model.refreshMediaState());
    }
    // buttons() holds one map per action index, with label, enabled and reason keys; the three
    // helpers read one key each.
    QString label(RemoteControlPanelModel& model, int action)
    {
        return model.buttons().at(action).toMap().value(QStringLiteral("label")).toString();
    }
    bool enabled(RemoteControlPanelModel& model, int action)
    {
        return model.buttons().at(action).toMap().value(QStringLiteral("enabled")).toBool();
    }
    QString reason(RemoteControlPanelModel& model, int action)
    {
        return model.buttons().at(action).toMap().value(QStringLiteral("reason")).toString();
    }

    // The model reads time only from this clock, so the hold period ends only when a test advances
    // it.
    test::FakeClock clock;
    RecordedNotices notices;
    FavoriteDevice record;
    Device device;
    std::optional<Device> listed;
    PanelHooks parts;
    std::deque<MediaStateResult> polls;
    int fetches = 0;
    int probes = 0;
    int closes = 0;
    // Gates that keep a probe or a command suspended until set; a test assigns a fresh one to make
    // later commands wait again.
    OneShot<bool> probeAnswer;
    OneShot<bool> commandAnswer;
    // When set, every command fails with this exception after its gate opens.
    std::exception_ptr failWith;
    std::vector<MediaAction> sent;
    QStringList sentUrls;
    std::optional<QString> typedUrl;
};

// Action indices into buttons(); tests use other indices directly, such as 2 for next and 7 for
// opening a file.
constexpr int kPlayPause = 1;
constexpr int kMute = 4;
constexpr int kOpenUrl = 6;

// The press predicts the state from what the user saw; a poll that lands while the command
// is in flight (already showing its effect) must not turn that prediction around, and stale
// polls lose against it for 3 s.
TEST_F(RemotePanel, HeldStateKeepsThePredictionMadeAtPressTimeAgainstARacingPoll)
{
    using P = MediaPlaybackState;
    // read points to the getter for the value the case checks; predicted is what the press should
    // show, and stale is the value before the press, which a late poll repeats.
    struct Case
    {
        int action;
        MediaState before;
        MediaState racing;
        int (RemoteControlPanelModel::*read)() const;
        int predicted;
        int stale;
        const char* labelAfter;
        const char* notice;
    };
    // Play/pause from playing predicts paused, and the racing poll already reports paused; mute
    // from unmuted predicts 1 (muted), with the racing poll already muted.
    const std::vector<Case> cases{
        {kPlayPause, stateOf(P::playing, false), stateOf(P::paused, false), &RemoteControlPanelModel::playbackState,
            int(P::paused), int(P::playing), "Play", "Pause command sent to Den"},
        {kMute, stateOf(P::playing, false), stateOf(P::playing, true), &RemoteControlPanelModel::muted, 1, 0,
            "Unmute", "Mute command sent to Den"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        // A fresh gate per case, so the second case's command waits again instead of passing the
        // gate set in the first.
        commandAnswer = {};
        notices.shown.clear();
        auto model = open(c.before);
        ASSERT_EQ((*model.*c.read)(), c.stale);

        bool done = false;
        // The press stays suspended on commandAnswer while the racing poll below lands.
        auto press = pressAndMark(*model, c.action, done);
        poll(*model, c.racing);
        EXPECT_EQ((*model.*c.read)(), c.predicted) << "the racing poll is shown until the command answers";
        commandAnswer.set(true);
        ASSERT_TRUE(test::waitFor([&] { return done; }));
        EXPECT_EQ((*model.*c.read)(), c.predicted);
        EXPECT_EQ(label(*model, c.action), QString::fromUtf8(c.labelAfter));
        ASSERT_FALSE(notices.shown.empty());
        EXPECT_EQ(notices.shown.back().text, QString::fromUtf8(c.notice));
        EXPECT_TRUE(notices.shown.back().top);

        // The fake clock has not moved since the press, so the hold ends exactly kHoldMs later:
        // one millisecond short, a stale poll still loses; the next millisecond lets it win.
        clock.advance(RemoteControlPanelModel::kHoldMs - 1);
        poll(*model, c.before);
        EXPECT_EQ((*model.*c.read)(), c.predicted) << "held for 3 s";
        clock.advance(1);
        poll(*model, c.before);
        EXPECT_EQ((*model.*c.read)(), c.stale) << "after 3 s the poll wins";
    }
}

// With volume withdrawn, actions 3, 4 and 5 are disabled with a reason, while play/pause stays
// enabled with an empty reason.
TEST_F(RemotePanel, ButtonsFollowTheGrantsOfTheTargetAndItsState)
{
    record.remoteAllow.volume = false;
    auto model = open(stateOf(MediaPlaybackState::paused, true));
    EXPECT_EQ(label(*model, kPlayPause), QStringLiteral("Play"));
    EXPECT_EQ(label(*model, kMute), QStringLiteral("Unmute"));
    EXPECT_EQ(label(*model, 0), QStringLiteral("Previous track"));
    for (int action : {3, 4, 5}) {
        EXPECT_FALSE(enabled(*model, action)) << action;
        EXPECT_EQ(reason(*model, action), QStringLiteral("No permission")) << action;
    }
    EXPECT_TRUE(enabled(*model, kPlayPause));
    EXPECT_EQ(reason(*model, kPlayPause), QString());
    // Pressing a disabled button sends nothing; settle gives any started task its chance to run
    // first.
    model->press(kMute);
    settle();
    EXPECT_TRUE(sent.empty());

    // A grant withdrawn while the panel is open disables its buttons at once.
    record.remoteAllow.playback = false;
    // pairedRecord returns the changed record, so the refresh disables play/pause without another
    // state read.
    model->refresh();
    EXPECT_FALSE(enabled(*model, kPlayPause));
}

TEST_F(RemotePanel, TheOpenUrlPromptSendsOnlyHttpAndHttpsUrls)
{
    struct Case
    {
        std::optional<QString> typed;
        const char* sent;
        const char* notice;
        bool error;
    };
    const std::vector<Case> cases{
        {QStringLiteral(" www.example.com/watch/ "), "https://www.example.com/watch/", "Opened example.com/watch on Den", false},
        {QStringLiteral("http://10.0.0.9:8080/a"), "http://10.0.0.9:8080/a", "Opened 10.0.0.9:8080/a on Den", false},
        {QStringLiteral("ftp://x"), nullptr, "Enter a valid URL", true},
        {QStringLiteral("   "), nullptr, "Enter a URL", true},
        {std::nullopt, nullptr, nullptr, false},
    };
    // One model serves every case; only the typed answer and the records are reset between them.
    auto model = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or(QStringLiteral("(dismissed)")).toStdString());
        sentUrls.clear();
        notices.shown.clear();
        typedUrl = c.typed;
        test::runTask(model->promptOpenUrl());
        EXPECT_EQ(sentUrls, c.sent ? QStringList{QString::fromUtf8(c.sent)} : QStringList{});
        // A dismissed prompt neither sends nor shows a notice.
        if (!c.notice) {
            EXPECT_TRUE(notices.shown.empty());
            continue;
        }
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(notices.shown[0].error, c.error);
        EXPECT_TRUE(notices.shown[0].top);
    }
}

// A target that stops answering gets a single probe, and is shown offline only once that probe
// ends without the device.
TEST_F(RemotePanel, ATargetThatStopsAnsweringIsProbedOnceAndThenShownOffline)
{
    auto model = open(stateOf(MediaPlaybackState::playing, false));
    ASSERT_FALSE(model->offline());
    // The first unreachable read starts a probe, which stays suspended on probeAnswer.
    poll(*model, std::nullopt, false);
    // A second unreachable read while that probe is pending starts no other.
    poll(*model, std::nullopt, false);
    EXPECT_EQ(probes, 1) << "one probe at a time";
    EXPECT_FALSE(model->offline());
    // Opening the gate lets the probe clear listed, which turns the panel offline.
    probeAnswer.set(false);
    ASSERT_TRUE(test::waitFor([&] { return model->offline(); }));
    // Without a listed device the poll asks nothing more.
    const int before = fetches;
    // With no listed device a refresh makes no state read, so fetches stays the same.
    test::runTask(model->refreshMediaState());
    EXPECT_EQ(fetches, before);
}

TEST_F(RemotePanel, ATargetThatForgotThePairingClosesThePanelWithItsNotice)
{
    auto model = open(stateOf(MediaPlaybackState::playing, false));
    // Error and gate are both set before the action, so the command fails as soon as it runs.
    failWith = std::make_exception_ptr(UnpairedError());
    commandAnswer.set(true);
    test::runTask(model->runAction(kPlayPause));
    // An unpaired target closes the prompts exactly once and shows one error notice with the alias
    // in front.
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, QStringLiteral("Den: Devices are not paired"));
    EXPECT_TRUE(notices.shown[0].error);
    // The press predicted nothing it could hold.
    EXPECT_EQ(model->playbackState(), int(MediaPlaybackState::playing));
}

// Actions on this device go through ThisDeviceTarget, which records a history entry for each
// action before showing its notice.
TEST_F(RemotePanel, ThisDevicesFailedActionIsRecordedWithItsReasonBeforeTheNotice)
{
    struct Case
    {
        std::function<std::exception_ptr()> failure;
        const char* reason;
        const char* notice;
    };
    // Each failure maps to a stored reason and a notice: a native error keeps its code and shows
    // its message, an unsupported operation is stored as unsupported, any other exception as
    // server-error with its text, and no failure as performed with a success notice.
    const std::vector<Case> cases{
        {[] { return std::make_exception_ptr(NativeMediaException(QStringLiteral("badArguments"), QStringLiteral("No player"))); },
            "badArguments", "No player"},
        {[] { return std::make_exception_ptr(UnsupportedOperationException(QStringLiteral("x"))); }, "unsupported",
            "Unsupported on this device"},
        {[] { return std::make_exception_ptr(std::runtime_error("broken")); }, "server-error", "broken"},
        {nullptr, nullptr, "Next sent successfully"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        notices.shown.clear();
        std::vector<MediaHistoryEntry> recorded;
        // ThisDeviceTarget takes the media as a shared pointer.
        auto media = std::make_shared<ScriptedMedia>();
        media->failure = c.failure;
        // Checks at record time that no notice has been shown yet, which proves the order.
        media->recorded = [&](MediaHistoryEntry entry) {
            recorded.push_back(entry);
            EXPECT_TRUE(notices.shown.empty()) << "recorded before the notice";
        };
        RemoteControlPanelModel model(std::make_unique<ThisDeviceTarget>(record, device, media, ui.texts),
            std::make_unique<HookedPrompts>(parts), notices, ui.texts, clock, kNoPolls);
        settle();
        // Action 2 is next, as the recorded command confirms.
        test::runTask(model.runAction(2));
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].direction, MediaHistoryDirection::local);
        EXPECT_EQ(recorded[0].command, MediaAction::next);
        EXPECT_EQ(recorded[0].alias, QStringLiteral("This Device"));
        EXPECT_EQ(recorded[0].result, c.reason ? MediaHistoryResult::failed : MediaHistoryResult::performed);
        EXPECT_EQ(recorded[0].reason, c.reason ? std::optional(QString::fromUtf8(c.reason)) : std::nullopt);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(notices.shown[0].error, c.reason != nullptr);
    }
}

// An empty listing must end loading and show one notice without opening the browser.
TEST_F(RemotePanel, AnEmptyListingOpensNoBrowser)
{
    bool browsed = false;
    parts.listFiles = [](Device) -> QCoro::Task<MediaFileListDto> { co_return MediaFileListDto{}; };
    parts.browseFiles = [&](FileBrowserInput) -> QCoro::Task<std::optional<MediaFileDto>> {
        browsed = true;
        co_return std::nullopt;
    };
    auto model = open();
    test::runTask(model->browseFiles());
    EXPECT_FALSE(browsed);
    EXPECT_FALSE(model->loadingFiles());
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, QStringLiteral("No media files found"));
}

// The sheet itself: nine named buttons that press through the model, and the offline text
// once the device leaves the nearby list; loaded without a QML warning.
TEST_F(RemotePanel, TheSheetShowsTheButtonsAndThenTheOfflineText)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    // commandAnswer is set before any press, so the sheet's command completes at once.
    auto owned = open(stateOf(MediaPlaybackState::playing, false));
    // owned moves into the route below; model is kept as a raw pointer to it and used only before
    // popToRoot.
    RemoteControlPanelModel* model = owned.get();
    commandAnswer.set(true);
    auto sheet = test::startRoute(ui.navigator,
        Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(owned)));
    // remoteAction_8 is the last of the nine buttons, so its presence means the grid is built.
    ASSERT_TRUE(test::waitFor([&] { return test::findItem(root.window, QStringLiteral("remoteAction_8")); }));
    QQuickItem* playPause = test::findItem(root.window, QStringLiteral("remoteAction_1"));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));
    EXPECT_EQ(test::findItem(root.window, QStringLiteral("popupTitle"))->property("text").toString(), QStringLiteral("Den"));
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("remoteAction_1")));
    ASSERT_TRUE(test::waitFor([&] { return !sent.empty(); }));
    EXPECT_EQ(sent[0], MediaAction::playPause);
    ASSERT_TRUE(test::waitFor([&] { return playPause->property("text").toString() == QStringLiteral("Play"); }));

    // With the device gone from the nearby list, a refresh switches the sheet to the offline text
    // and hides the grid.
    listed.reset();
    model->refresh();
    ASSERT_TRUE(test::waitFor([&] { return test::findItem(root.window, QStringLiteral("deviceOffline"))->isVisible(); }));
    EXPECT_FALSE(test::findItem(root.window, QStringLiteral("remoteActionGrid"))->isVisible());
    ui.navigator.popToRoot();
    ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// In a right-to-left language the grid is mirrored, all but its transport row, which keeps
// Previous at the left and Next at the right, as players do.
TEST_F(RemotePanel, RightToLeftOnlyTheTransportRowKeepsItsOrder)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    // The locale switches to Arabic before the sheet opens, so the sheet is built right to left
    // from the start.
    test::runTask(ui.texts.applyLocale(AppLocale::ar));
    auto sheet = test::startRoute(ui.navigator,
        Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(open(stateOf(MediaPlaybackState::playing, false))));
    ASSERT_TRUE(test::waitFor([&] { return test::findItem(root.window, QStringLiteral("remoteAction_8")); }));
    // The horizontal centre of a button in scene coordinates.
    const auto x = [&](int i) {
        QQuickItem* button = test::findItem(root.window, QStringLiteral("remoteAction_%1").arg(i));
        return button->mapToScene(QPointF(button->width() / 2, 0)).x();
    };
    // Row 0 to 2 keeps left to right order; the checks after it expect 3 to 5 and 6 to 8 mirrored.
    ASSERT_TRUE(test::waitFor([&] { return x(0) < x(1) && x(1) < x(2); })) << x(0) << " " << x(1) << " " << x(2);
    EXPECT_GT(x(3), x(4));
    EXPECT_GT(x(4), x(5));
    EXPECT_GT(x(6), x(8));
    ui.navigator.popToRoot();
    ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
    // English is restored once the sheet is gone, before the warning check.
    test::runTask(ui.texts.applyLocale(AppLocale::en));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// The file browser rises over the sheet; when it goes, by a choice or by Escape, the sheet
// is back with the keyboard focus on the button that opened it, and Escape closes it.
TEST_F(RemotePanel, TheSheetTakesTheFocusBackWhenTheFileBrowserGoes)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    QTemporaryDir dir;
    const std::unique_ptr<PreferencesStore> store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    SettingsNotifier settings(*store, ui.texts);
    // The target offers one file and a real browser opens over it; sendFile records each sent id.
    offerOneFile(settings);
    QStringList sentFiles;
    parts.sendFile = [&sentFiles](QString id, QString, Device) -> QCoro::Task<void> {
        sentFiles.append(id);
        co_return;
    };
    // The browser can go by choosing its only file or by Escape; each way opens a fresh panel.
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"a file chosen", [&] { ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("file_0"))); }},
        {"Escape", [&] { QTest::keyClick(root.window, Qt::Key_Escape); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        auto sheet = test::startRoute(ui.navigator,
            Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(open()));
        // remoteAction_7 opens the file browser; the wait ends once the browser route is on top
        // and fully risen (y of 0).
        ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("remoteAction_7")));
        ASSERT_TRUE(test::waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->objectName() == QLatin1String("fileBrowserPage") && top->property("y").toDouble() == 0.0;
        }));
        leave();
        QQuickItem* openFile = test::findItem(root.window, QStringLiteral("remoteAction_7"));
        EXPECT_TRUE(test::waitFor([&] {
            // Back to one open route, the sheet, with the button that opened the browser visible
            // and holding the keyboard focus.
            return ui.navigator.openRoutes() == 1 && openFile->isVisible() && openFile->hasActiveFocus();
        })) << "open routes: " << ui.navigator.openRoutes() << ", the focus is on "
            << (root.window->activeFocusItem() ? qPrintable(root.window->activeFocusItem()->objectName()) : "nothing");
        QTest::keyClick(root.window, Qt::Key_Escape);
        EXPECT_TRUE(test::waitFor([&] { return sheet->done; }));
        // The sheet ends with no result.
        EXPECT_FALSE(sheet->result);
        // Closes anything left, so the next way starts from no open routes.
        ui.navigator.popToRoot();
        ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    // Only the way that chose a file sent it, so f1 appears once.
    EXPECT_EQ(sentFiles, QStringList{QStringLiteral("f1")});
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// The sheet's route may close while the sheet steps aside for the browser: when the browser
// then goes, the sheet stays gone instead of coming back without a route.
TEST_F(RemotePanel, ASheetWhoseRouteClosedDoesNotComeBackWhenTheBrowserGoes)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    QTemporaryDir dir;
    const std::unique_ptr<PreferencesStore> store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    SettingsNotifier settings(*store, ui.texts);
    offerOneFile(settings);
    auto model = open();
    RemoteControlPanelModel* panelModel = model.get();
    auto sheet = test::startRoute(ui.navigator,
        Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(model)));
    // A QPointer becomes null once the sheet object is destroyed, which the last wait checks.
    const QPointer<QObject> panel = ui.navigator.topRoute();
    ASSERT_TRUE(test::waitFor([&] { return panel && panel->property("opened").toBool(); }));
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("remoteAction_7")));
    // The model reports browsing while the sheet steps aside for the browser.
    ASSERT_TRUE(test::waitFor([&] { return panelModel->browsing(); }));
    // While the sheet still fades aside, its route closes and the browser goes.
    ui.navigator.cancel(panel);
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return sheet->done && ui.navigator.openRoutes() == 0; }));
    // The sheet must be destroyed within 3 s rather than shown again without a route.
    EXPECT_TRUE(test::waitFor([&] { return !panel; }, 3000)) << "the sheet is still there, visible: "
                                                            << (panel && panel->property("visible").toBool());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// A button's hint goes with its press: the dialog the press opened keeps the button hovered
// after the pointer has left, and the hint must not wait over the sheet for it.
TEST_F(RemotePanel, AButtonsHintGoesWithItsPress)
{
    QStyleHints* hints = QGuiApplication::styleHints();
    const bool hoverEffects = hints->useHoverEffects();
    // Hover effects are turned on for the hint to show, and the previous setting is restored at
    // the end.
    hints->setUseHoverEffects(true);
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    // Opening the URL prompt opens a confirm dialog and waits for it; a dismissed dialog yields no
    // URL, so nothing is sent.
    parts.askUrl = [this](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        auto asked = ui.navigator.open<bool>(Route::dialog(QStringLiteral("ConfirmDialog")));
        co_await asked.result;
        co_return std::nullopt;
    };
    auto sheet = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(open()));
    ASSERT_TRUE(test::waitFor([&] {
        QObject* top = ui.navigator.topRoute();
        return top && top->property("opened").toBool();
    }));
    QQuickItem* openUrl = test::findItem(root.window, QStringLiteral("remoteAction_6"));
    ASSERT_TRUE(openUrl);
    QObject* hint = nullptr;
    // The button's hint is its QQuickToolTip child; if several matched, the last one found would
    // be used.
    for (QObject* child : openUrl->findChildren<QObject*>()) {
        if (child->inherits("QQuickToolTip"))
            hint = child;
    }
    ASSERT_TRUE(hint);
    const QPoint centre = openUrl->mapToScene(QPointF(openUrl->width() / 2, openUrl->height() / 2)).toPoint();
    QTest::mouseMove(root.window, centre);
    ASSERT_TRUE(test::waitFor([&] { return hint->property("visible").toBool(); }));
    QTest::mouseClick(root.window, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(test::waitFor([&] {
        QObject* top = ui.navigator.topRoute();
        return top && top->objectName() == QLatin1String("confirmDialog") && top->property("opened").toBool();
    }));
    // The pointer leaves before Escape closes the dialog, leaving just the sheet open.
    QTest::mouseMove(root.window, QPoint(10, 10));
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 1; }));
    // The hint must hide within 2 s of the dialog closing, though the button may still count as
    // hovered.
    EXPECT_TRUE(test::waitFor([&] { return !hint->property("visible").toBool(); }, 2000)) << "the hint stays";
    ui.navigator.popToRoot();
    ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
    hints->setUseHoverEffects(hoverEffects);
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// A bottom notice (a command this device received, say) stands over the bottom of the
// window; the sheet's last row of buttons stays above it, in the compact and the wide layout.
class RemotePanelUnderANotice : public RemotePanel, public ::testing::WithParamInterface<int>
{
};

TEST_P(RemotePanelUnderANotice, TheLastRowOfButtonsStaysAboveIt)
{
    test::QmlWarningGuard guard;
    // The parameter is the window width; 600 is passed as the second size.
    auto root = test::loadRoot(ui, GetParam(), 600);
    ASSERT_TRUE(root.window);
    auto sheet = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(open()));
    ASSERT_TRUE(test::waitFor([&] {
        QQuickItem* last = test::findItem(root.window, QStringLiteral("remoteAction_8"));
        return last && last->isVisible();
    }));
    ui.notices.show(QStringLiteral("Mute command received from Den"));
    const auto sceneRect = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // The notice slides to its place, 40 above the bottom edge (compact) or 12 (wide).
    const qreal noticeBottom = root.window->height() - (GetParam() < 700 ? 40 : 12);
    QQuickItem* notice = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        notice = test::findItem(root.window, QStringLiteral("snackbarCard"));
        return notice && notice->isVisible() && notice->height() > 0
            && qAbs(sceneRect(notice).bottom() - noticeBottom) < 1;
    }));
    const auto lastRowClear = [&] {
        // The last row is actions 6 to 8; none may overlap the notice in scene coordinates.
        for (const char* name : {"remoteAction_6", "remoteAction_7", "remoteAction_8"}) {
            if (sceneRect(test::findItem(root.window, QString::fromLatin1(name))).intersects(sceneRect(notice)))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(test::waitFor(lastRowClear, 2000))
        << "the notice at " << sceneRect(notice).top() << " covers the button at "
        << sceneRect(test::findItem(root.window, QStringLiteral("remoteAction_8"))).bottom();
    // Once the notice has gone, the sheet gives the room back.
    QQuickItem* card = test::findItem(root.window, QStringLiteral("popupCard"));
    const qreal withNotice = card->height();
    ui.notices.dismiss(ui.notices.currentId());
    // After the notice is dismissed, the sheet's card must shrink below the height it had with the
    // notice.
    EXPECT_TRUE(test::waitFor([&] { return card->height() < withNotice; }, 2000));
    ui.navigator.popToRoot();
    ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// 600 runs the compact layout and 1000 the wide one, given the 700 split above.
INSTANTIATE_TEST_SUITE_P(Layouts, RemotePanelUnderANotice, ::testing::Values(600, 1000));

} // namespace
} // namespace couchwave
