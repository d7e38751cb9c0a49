/*
 * Runs the remote control panel for one target. Impl holds the target, the prompts and the cached
 * record, device and state. The constructor reads the record and device, starts polling and begins
 * the first state read. press maps an index in kActions to an action; opening a URL or a file asks
 * through the prompts first. Every command runs through runWithFeedback, which reports a failure
 * or holds the predicted state, shows success and schedules rereads. refreshMediaState and recheck
 * each let only one run at a time through a flag. The coroutines keep a QPointer and stop touching
 * the model once it is gone.
 */
#include "ui/media/remote_control_panel_model.h"

#include "core/clock.h"
#include "i18n/translation_settings.h"
#include "protocol/url_launcher.h"
#include "ui/controls/icons.h"
#include "ui/media/remote_panel_prompts.h"
#include "ui/media/remote_panel_rules.h"
#include "ui/media/remote_target.h"
#include "ui/shell/failure_notice.h"
#include "ui/shell/notices.h"

#include <QPointer>
#include <QTimer>

#include <array>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcRemoteControlPanel)

namespace {

// The order of the buttons, and the index that press and runAction receive.
constexpr std::array kActions{MediaAction::previous, MediaAction::playPause, MediaAction::next,
    MediaAction::volumeDown, MediaAction::mute, MediaAction::volumeUp, MediaAction::openUrl,
    MediaAction::openFile, MediaAction::fullScreen};

std::optional<MediaAction> actionAt(int index)
{
    // An index outside the button row gives no action.
    if (index < 0 || index >= int(kActions.size()))
        return std::nullopt;
    return kActions[size_t(index)];
}

bool isKnownPlayback(MediaPlaybackState state)
{
    // Unknown counts as neither playing nor paused nor stopped.
    return state == MediaPlaybackState::playing || state == MediaPlaybackState::paused
        || state == MediaPlaybackState::stopped;
}

MediaPlaybackState asPlaybackState(MediaHistoryPlaybackState state)
{
    switch (state) {
    case MediaHistoryPlaybackState::playing: return MediaPlaybackState::playing;
    case MediaHistoryPlaybackState::paused: return MediaPlaybackState::paused;
    case MediaHistoryPlaybackState::stopped: return MediaPlaybackState::stopped;
    case MediaHistoryPlaybackState::unknown: break;
    }
    return MediaPlaybackState::unknown;
}

} // namespace

struct RemoteControlPanelModel::Impl
{
    Impl(RemoteControlPanelModel* model, std::unique_ptr<RemoteTarget> given, std::unique_ptr<RemotePanelPrompts> asks,
        Notices& shownOn, const TranslationSettings& translations, const Clock& time, RemotePanelTiming times)
        : q(model)
        , target(std::move(given))
        , prompts(std::move(asks))
        , notices(shownOn)
        , texts(translations)
        , clock(time)
        , timing(std::move(times))
    {
    }

    RemoteControlPanelModel* q;
    std::unique_ptr<RemoteTarget> target;
    std::unique_ptr<RemotePanelPrompts> prompts;
    Notices& notices;
    const TranslationSettings& texts;
    const Clock& clock;
    RemotePanelTiming timing;
    FavoriteDevice record;
    std::optional<Device> watched;
    std::optional<MediaState> state;
    // Deadlines in monotonic milliseconds; a set field overrides polled state until then.
    std::optional<qint64> playbackHoldUntil;
    std::optional<qint64> muteHoldUntil;
    bool refreshing = false;
    bool rechecking = false;
    bool loadingFiles = false;
    bool browsing = false;
    QTimer pollTimer;

    QString targetName() const { return record.editedAlias.value_or(record.alias); }
    Translations tr() const { return texts.currentTranslations(); }

    // The device an action goes to, read now.
    std::optional<Device> actionDevice() const { return target->device(record); }

    bool isGranted(MediaAction action) const { return target->allows(record, action); }

    // Predicts only play/pause, and only from a known state: playing leads to paused, while paused
    // or stopped leads to playing.
    std::optional<MediaHistoryPlaybackState> expectedPlayback(MediaAction action) const
    {
        if (action != MediaAction::playPause || !state || !isKnownPlayback(state->playbackState))
            return std::nullopt;
        return state->playbackState == MediaPlaybackState::playing ? MediaHistoryPlaybackState::paused
                                                                    : MediaHistoryPlaybackState::playing;
    }
    std::optional<bool> expectedMute(MediaAction action) const
    {
        // Predicts the flip of a known mute flag. An unknown flag predicts nothing.
        if (action != MediaAction::mute || !state || !state->systemMuted)
            return std::nullopt;
        return !*state->systemMuted;
    }

    MediaState mergeHeldState(MediaState fresh) const
    {
        if (!state)
            return fresh;
        const qint64 now = clock.monotonicMs();
        // The comparison is strict. With a hold until 5000, a poll at 4200 keeps the cached value,
        // and one at 5000 takes the fresh one.
        if (playbackHoldUntil && *playbackHoldUntil > now)
            fresh.playbackState = state->playbackState;
        if (muteHoldUntil && *muteHoldUntil > now)
            fresh.systemMuted = state->systemMuted;
        return fresh;
    }

    // Holds what was predicted when the button was pressed: a poll that landed while the
    // command was in flight may already show its effect, and must not be turned back.
    void holdExpectedState(std::optional<MediaHistoryPlaybackState> playback, std::optional<bool> mute)
    {
        // Without a cached state there is nothing to overwrite, and nothing is held.
        if (!state)
            return;
        // The hold runs on the monotonic clock, while ts is stamped in wall-clock epoch
        // milliseconds.
        const qint64 holdUntil = clock.monotonicMs() + kHoldMs;
        const qint64 ts = clock.now().toMSecsSinceEpoch();
        if (playback) {
            playbackHoldUntil = holdUntil;
            state->playbackState = asPlaybackState(*playback);
            state->ts = ts;
        }
        if (mute) {
            muteHoldUntil = holdUntil;
            state->systemMuted = *mute;
            state->ts = ts;
        }
        Q_EMIT q->changed();
    }

    void scheduleStateRefresh()
    {
        // One single-shot per configured delay, each tied to q so it dies with the model. Reads
        // that overlap are dropped by the refreshing flag.
        for (int delay : timing.refreshDelaysMs)
            QTimer::singleShot(delay, q, [model = q] {
                runDetached(model->refreshMediaState(), lcRemoteControlPanel(),
                    QStringLiteral("Reading the player's state failed:"));
            });
    }

    // The texts a failure is told with, taken before the wait.
    FailureTexts failureTexts() const
    {
        const Translations t = tr();
        // The not-paired text is prefixed with the target's name, as in "Desk: …".
        return {targetName() + QStringLiteral(": ") + t.common().devicesNotPaired(), t.common().unsupported(),
            t.common().actionFailed()};
    }

    // At most one error notice, and only while the panel is open; a target that forgot
    // the pairing also closes the panel.
    static QCoro::Task<void> reportFailure(QPointer<RemoteControlPanelModel> self, std::exception_ptr error,
        FailureTexts texts)
    {
        // Built before the check, since it needs only the error and the texts.
        const FailureNotice notice = failureNotice(error, texts);
        if (!self)
            co_return;
        Notices& notices = self->d->notices;
        // A target that forgot the pairing closes the panel through the prompts.
        if (notice.unpaired)
            self->d->prompts->close();
        if (notice.native) {
            // The target may explain a native failure itself. If it does, or the model is gone, no
            // generic error follows.
            auto explaining = self->d->target->explainFailure(*notice.native);
            const bool explained = co_await explaining;
            if (explained || !self)
                co_return;
        }
        notices.showError(notice.text, SnackbarPosition::top);
    }

    // Awaits the operation and tells its outcome. On success the predicted state is held
    // and read again soon; the success notice shows even when the panel was closed.
    QCoro::Task<void> runWithFeedback(QCoro::Task<void> operation, QString successText,
        std::optional<MediaHistoryPlaybackState> playback = std::nullopt, std::optional<bool> mute = std::nullopt)
    {
        // Everything used after the wait is taken now, because the model may be destroyed while
        // the operation runs.
        QPointer<RemoteControlPanelModel> self(q);
        Notices& shownOn = notices;
        const FailureTexts wording = failureTexts();
        std::exception_ptr error;
        try {
            co_await operation;
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            auto reporting = reportFailure(self, error, wording);
            co_await reporting;
            co_return;
        }
        // Holding and rereading need the model; the success notice does not, since it uses the
        // Notices reference captured earlier.
        if (self) {
            Impl& d = *self->d;
            d.holdExpectedState(playback, mute);
            d.scheduleStateRefresh();
        }
        shownOn.show(successText, SnackbarPosition::top);
    }

    // One probe at a time: a device that no longer answers leaves the nearby list, and the
    // panel, which watches that list, says it is offline.
    static QCoro::Task<void> recheck(QPointer<RemoteControlPanelModel> self, Device device)
    {
        // Dereferences self before any wait, so callers must pass a live model.
        Impl& d = *self->d;
        if (d.rechecking)
            co_return;
        d.rechecking = true;
        // A failed probe is swallowed. Its outcome shows up through the nearby list, which refresh
        // reads.
        try {
            auto probing = d.target->recheck(std::move(device));
            co_await probing;
        } catch (...) {
        }
        if (!self)
            co_return;
        self->d->rechecking = false;
        // Reading the record and device again updates offline.
        self->refresh();
    }
};

RemoteControlPanelModel::RemoteControlPanelModel(std::unique_ptr<RemoteTarget> target,
    std::unique_ptr<RemotePanelPrompts> prompts, Notices& notices, const TranslationSettings& texts, const Clock& clock,
    RemotePanelTiming timing, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this, std::move(target), std::move(prompts), notices, texts, clock, std::move(timing)))
{
    // Read once here, so title and offline are valid before the first refresh.
    d->record = d->target->record();
    d->watched = d->target->device(d->record);
    // A zero or negative interval turns polling off, leaving only the reads after commands.
    if (d->timing.pollInterval.count() > 0) {
        d->pollTimer.setInterval(d->timing.pollInterval);
        connect(&d->pollTimer, &QTimer::timeout, this, [this] {
            runDetached(refreshMediaState(),
                lcRemoteControlPanel(), QStringLiteral("Reading the player's state failed:"));
        });
        d->pollTimer.start();
    }
    // initial lets a device that is not listed be probed at its stored address.
    runDetached(refreshMediaState(true), lcRemoteControlPanel(), QStringLiteral("Reading the player's state failed:"));
}

RemoteControlPanelModel::~RemoteControlPanelModel() = default;

QString RemoteControlPanelModel::title() const
{
    return d->targetName();
}

bool RemoteControlPanelModel::offline() const
{
    // Offline means the nearby list has no device for the record.
    return !d->watched;
}

bool RemoteControlPanelModel::loadingFiles() const
{
    return d->loadingFiles;
}

bool RemoteControlPanelModel::browsing() const
{
    return d->browsing;
}

int RemoteControlPanelModel::playbackState() const
{
    return int(d->state ? d->state->playbackState : MediaPlaybackState::unknown);
}

int RemoteControlPanelModel::muted() const
{
    // -1 for unknown, otherwise 0 or 1.
    return d->state && d->state->systemMuted ? int(*d->state->systemMuted) : -1;
}

QVariantList RemoteControlPanelModel::buttons() const
{
    const Translations t = d->tr();
    const auto playback = d->state ? d->state->playbackState : MediaPlaybackState::unknown;
    // An unknown mute flag is drawn as not muted.
    const bool muted = d->state && d->state->systemMuted.value_or(false);
    QVariantList buttons;
    for (MediaAction action : kActions) {
        QString label = mediaActionLabel(t, action);
        QString glyph;
        switch (action) {
        case MediaAction::previous: glyph = IconSet::glyph("actionPrevious"); break;
        case MediaAction::playPause:
            // Shows pause while playing and play when paused or stopped. An unknown state keeps
            // the combined label and glyph.
            if (playback == MediaPlaybackState::playing) {
                label = t.actions().pause();
                glyph = IconSet::glyph("actionPause");
            } else if (isKnownPlayback(playback)) {
                label = t.actions().play();
                glyph = IconSet::glyph("actionPlay");
            } else {
                glyph = IconSet::glyph("actionPlayPause");
            }
            break;
        case MediaAction::next: glyph = IconSet::glyph("actionNext"); break;
        case MediaAction::volumeDown: glyph = IconSet::glyph("actionVolumeDown"); break;
        case MediaAction::mute:
            if (muted)
                label = t.actions().unmute();
            glyph = IconSet::glyph(muted ? "actionMute" : "actionUnmute");
            break;
        case MediaAction::volumeUp: glyph = IconSet::glyph("actionVolumeUp"); break;
        case MediaAction::openUrl: glyph = IconSet::glyph("actionOpenUrl"); break;
        case MediaAction::openFile: glyph = IconSet::glyph("actionOpenFile"); break;
        case MediaAction::fullScreen: glyph = IconSet::glyph("actionFullScreen"); break;
        }
        // Only open file goes busy, while its listing loads, which also disables it.
        const bool busy = action == MediaAction::openFile && d->loadingFiles;
        const bool granted = d->isGranted(action);
        // Why a greyed button does nothing, for those who do not see it greyed.
        const QString reason = granted ? QString() : t.common().noPermission();
        buttons.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("glyph"), glyph},
            {QStringLiteral("enabled"), granted && !busy}, {QStringLiteral("busy"), busy},
            {QStringLiteral("reason"), reason}});
    }
    return buttons;
}

void RemoteControlPanelModel::refresh()
{
    FavoriteDevice record = d->target->record();
    std::optional<Device> watched = d->target->device(record);
    // Nothing changed means no signal, so bindings are not re-evaluated.
    if (record == d->record && watched == d->watched)
        return;
    d->record = std::move(record);
    d->watched = std::move(watched);
    Q_EMIT changed();
}

void RemoteControlPanelModel::press(int action)
{
    const std::optional<MediaAction> pressed = actionAt(action);
    if (!pressed)
        return;
    // URL and file actions need a prompt first. All others pass the raw index on, and runAction
    // resolves it again.
    if (*pressed == MediaAction::openUrl)
        runDetached(promptOpenUrl(), lcRemoteControlPanel(), QStringLiteral("Opening an address failed:"));
    else if (*pressed == MediaAction::openFile)
        runDetached(browseFiles(), lcRemoteControlPanel(), QStringLiteral("Browsing the files failed:"));
    else
        runDetached(runAction(action), lcRemoteControlPanel(), QStringLiteral("A remote command failed:"));
}

QCoro::Task<void> RemoteControlPanelModel::refreshMediaState(bool initial)
{
    // Drops a read while another is in flight, such as a poll that lands during a scheduled
    // reread.
    if (d->refreshing)
        co_return;
    d->refreshing = true;
    QPointer<RemoteControlPanelModel> self(this);
    std::optional<MediaState> fresh;
    try {
        if (const std::optional<Device> device = d->actionDevice()) {
            auto reading = d->target->readState(*device);
            const MediaStateResult result = co_await reading;
            if (self) {
                // A reachable answer marks the device as seen. An unreachable one starts a probe,
                // which may take it off the nearby list.
                if (result.reachable)
                    d->target->sighted(*device);
                else
                    runDetached(Impl::recheck(self, *device), lcRemoteControlPanel(),
                        QStringLiteral("Checking the device again failed:"));
                // The state may be absent even from a reachable device, and then the cache stays
                // as it is.
                fresh = result.state;
            }
        } else if (initial) {
            // A paired device that is not listed: its stored address may still answer.
            runDetached(Impl::recheck(self, deviceFromFavorite(d->record, d->record.ip)), lcRemoteControlPanel(),
                QStringLiteral("Checking the device again failed:"));
        }
    } catch (...) {
        // A failed read only leads to the reachability check above.
    }
    if (!self)
        co_return;
    // Cleared only after the wait, so reads started meanwhile were dropped.
    d->refreshing = false;
    if (!fresh)
        co_return;
    // Held predictions survive a fresh read until their deadlines.
    d->state = d->mergeHeldState(*fresh);
    Q_EMIT changed();
}

QCoro::Task<void> RemoteControlPanelModel::runAction(int index)
{
    const std::optional<MediaAction> action = actionAt(index);
    // URL and file actions have their own paths, and an action without the grant does nothing.
    if (!action || *action == MediaAction::openUrl || *action == MediaAction::openFile || !d->isGranted(*action))
        co_return;
    // Predicted now, from the state the user saw when pressing.
    ResultTextArgs args;
    args.action = *action;
    args.expectedPlayback = d->expectedPlayback(*action);
    args.expectedMute = d->expectedMute(*action);
    const std::optional<Device> device = d->actionDevice();
    if (!device)
        co_return;
    // The text is made before sending, from the predicted state the user saw when pressing.
    const QString successText = d->target->resultText(d->tr(), args, d->targetName());
    auto running = d->runWithFeedback(d->target->perform(*action, *device, args.expectedPlayback, args.expectedMute),
        successText, args.expectedPlayback, args.expectedMute);
    co_await running;
}

QCoro::Task<void> RemoteControlPanelModel::promptOpenUrl()
{
    if (!d->isGranted(MediaAction::openUrl))
        co_return;
    QPointer<RemoteControlPanelModel> self(this);
    std::optional<QString> initial;
    // The prompt is pre-filled only when the clipboard parses as an allowed URL.
    if (const std::optional<QUrl> clipboard = parseAllowedUrl(d->prompts->clipboardText()))
        initial = clipboard->toString();
    auto asking = d->prompts->askUrl(initial);
    const std::optional<QString> answer = co_await asking;
    // A dismissed prompt, or a model that closed meanwhile, ends the request quietly.
    if (!self || !answer)
        co_return;
    const Translations t = d->tr();
    const QString text = normalizeUrlInput(*answer);
    // Input that is empty after normalizing gets the enter-URL error; input that does not parse
    // gets the valid-URL one.
    if (text.isEmpty()) {
        d->notices.showError(t.remote().enterUrl(), SnackbarPosition::top);
        co_return;
    }
    const std::optional<QUrl> url = parseAllowedUrl(text);
    if (!url) {
        d->notices.showError(t.remote().enterValidUrl(), SnackbarPosition::top);
        co_return;
    }
    // The grant may have been withdrawn while the prompt was open.
    const std::optional<Device> device = d->actionDevice();
    if (!d->isGranted(MediaAction::openUrl) || !device)
        co_return;
    ResultTextArgs args;
    args.action = MediaAction::openUrl;
    args.url = url->toString();
    const QString successText = d->target->resultText(t, args, d->targetName());
    auto running = d->runWithFeedback(d->target->openUrl(*device, *url), successText);
    co_await running;
}

QCoro::Task<void> RemoteControlPanelModel::browseFiles()
{
    // Only one listing at a time, and only with the open-file grant.
    if (d->loadingFiles || !d->isGranted(MediaAction::openFile))
        co_return;
    const std::optional<Device> device = d->actionDevice();
    if (!device)
        co_return;
    QPointer<RemoteControlPanelModel> self(this);
    // Greys the open-file button as busy until the listing returns.
    d->loadingFiles = true;
    Q_EMIT changed();
    // Taken before the wait, like the other failure texts.
    const FailureTexts failureTexts = d->failureTexts();
    MediaFileListDto listing;
    std::exception_ptr error;
    try {
        auto listingFiles = d->target->listFiles(*device);
        listing = co_await listingFiles;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before reporting, so the button is enabled again on both success and failure.
    d->loadingFiles = false;
    Q_EMIT changed();
    if (error) {
        auto reporting = Impl::reportFailure(self, error, failureTexts);
        co_await reporting;
        co_return;
    }
    const Translations t = d->tr();
    // An empty listing shows a notice and opens no browser.
    if (listing.files.isEmpty()) {
        d->notices.show(t.files().noMediaFilesFound(), SnackbarPosition::top);
        co_return;
    }
    FileBrowserInput input;
    input.deviceName = d->target->browserName(d->targetName());
    input.files = listing.files;
    input.truncated = listing.truncated;
    // True only while the browser page is open.
    d->browsing = true;
    Q_EMIT changed();
    auto choosing = d->prompts->browseFiles(std::move(input));
    const std::optional<MediaFileDto> chosen = co_await choosing;
    if (!self)
        co_return;
    d->browsing = false;
    Q_EMIT changed();
    // The grant is checked again after the browser closes. The device read before the listing is
    // the one used.
    if (!chosen || !d->isGranted(MediaAction::openFile))
        co_return;
    ResultTextArgs args;
    args.action = MediaAction::openFile;
    args.fileName = chosen->name;
    const QString successText = d->target->resultText(t, args, d->targetName());
    auto running = d->runWithFeedback(d->target->openFile(*device, *chosen), successText);
    co_await running;
}

} // namespace couchwave
