#include "ui/media/remote_control_panel_model.h"

#include "core/clock.h"
#include "i18n/translation_settings.h"
#include "net/request_error.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/controls/icons.h"
#include "ui/media/remote_panel_parts.h"
#include "ui/media/remote_panel_rules.h"
#include "ui/shell/notices.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <array>

namespace couchwave {

Q_LOGGING_CATEGORY(lcRemoteControlPanel, "RemoteControlPanel")

namespace {

constexpr std::array kActions{MediaAction::previous, MediaAction::playPause, MediaAction::next,
    MediaAction::volumeDown, MediaAction::mute, MediaAction::volumeUp, MediaAction::openUrl,
    MediaAction::openFile, MediaAction::fullScreen};

std::optional<MediaAction> actionAt(int index)
{
    if (index < 0 || index >= int(kActions.size()))
        return std::nullopt;
    return kActions[size_t(index)];
}

bool isKnownPlayback(MediaPlaybackState state)
{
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

// This device's history entries. Kept by value: a local command is recorded even when
// the panel was closed while it ran.
struct LocalRecorder
{
    std::function<void(MediaHistoryEntry)> record;
    QString alias;
    DeviceType deviceType = DeviceType::thisDevice;
    QString fingerprint;
    QString ip;

    void operator()(MediaAction action, MediaHistoryResult result, std::optional<QString> reason = std::nullopt,
        std::optional<QString> url = std::nullopt, std::optional<QString> fileId = std::nullopt,
        std::optional<MediaHistoryPlaybackState> playback = std::nullopt,
        std::optional<bool> mute = std::nullopt) const
    {
        if (!record)
            return;
        MediaHistoryEntry entry;
        entry.command = action;
        entry.direction = MediaHistoryDirection::local;
        entry.result = result;
        entry.alias = alias;
        entry.deviceType = deviceType;
        entry.fingerprint = fingerprint;
        entry.ip = ip;
        entry.reason = std::move(reason);
        entry.url = std::move(url);
        entry.fileId = std::move(fileId);
        entry.playbackState = playback;
        entry.systemMuted = mute;
        record(std::move(entry));
    }
};

QCoro::Task<void> runLocal(std::function<QCoro::Task<void>(MediaAction)> perform, LocalRecorder record,
    MediaAction action, std::optional<MediaHistoryPlaybackState> playback, std::optional<bool> mute)
{
    try {
        auto performing = perform(action);
        co_await performing;
    } catch (const UnsupportedOperationException&) {
        record(action, MediaHistoryResult::failed, QStringLiteral("unsupported"));
        throw;
    } catch (const NativeMediaException& e) {
        qCWarning(lcRemoteControlPanel).noquote() << QStringLiteral("Media action failed: ") + wireName(action)
                + QStringLiteral(": ") + e.message();
        record(action, MediaHistoryResult::failed, e.code());
        throw;
    } catch (...) {
        qCWarning(lcRemoteControlPanel).noquote() << QStringLiteral("Media action failed: ") + wireName(action)
                + QStringLiteral(": ") + errorText(std::current_exception());
        record(action, MediaHistoryResult::failed, QStringLiteral("server-error"));
        throw;
    }
    record(action, MediaHistoryResult::performed, std::nullopt, std::nullopt, std::nullopt, playback, mute);
}

QCoro::Task<void> openUrlLocally(
    std::function<QCoro::Task<bool>(QUrl)> launch, LocalRecorder record, QUrl url, QString failedText)
{
    const QString text = url.toString();
    auto launching = launch(url);
    const bool opened = co_await launching;
    if (!opened) {
        record(MediaAction::openUrl, MediaHistoryResult::failed, QStringLiteral("server-error"), text);
        throw CommandError(failedText);
    }
    record(MediaAction::openUrl, MediaHistoryResult::performed, std::nullopt, text);
}

QCoro::Task<void> openFileLocally(std::optional<QString> path, std::function<QCoro::Task<bool>(QString)> open,
    LocalRecorder record, MediaFileDto file, QString notAvailableText, QString failedText)
{
    if (!path) {
        record(MediaAction::openFile, MediaHistoryResult::failed, QStringLiteral("invalid-file"), file.name, file.id);
        throw CommandError(notAvailableText);
    }
    auto opening = open(*path);
    const bool opened = co_await opening;
    if (!opened) {
        record(MediaAction::openFile, MediaHistoryResult::failed, QStringLiteral("server-error"), file.name, file.id);
        throw CommandError(failedText);
    }
    record(MediaAction::openFile, MediaHistoryResult::performed, std::nullopt, file.name, file.id);
}

} // namespace

QString normalizeUrlInput(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || scheme.match(trimmed).hasMatch())
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

struct RemoteControlPanelModel::Impl
{
    Impl(RemoteControlPanelModel* model, const RemotePanelParts& given, Notices& shownOn,
        const TranslationSettings& translations, const Clock& time)
        : q(model)
        , parts(given)
        , notices(shownOn)
        , texts(translations)
        , clock(time)
    {
    }

    RemoteControlPanelModel* q;
    RemotePanelParts parts;
    Notices& notices;
    const TranslationSettings& texts;
    const Clock& clock;
    FavoriteDevice target;
    std::optional<Device> watched;
    std::optional<MediaState> state;
    std::optional<qint64> playbackHoldUntil;
    std::optional<qint64> muteHoldUntil;
    bool refreshing = false;
    bool rechecking = false;
    bool loadingFiles = false;
    bool browsing = false;
    QTimer pollTimer;

    QString targetName() const { return target.editedAlias.value_or(target.alias); }
    Translations tr() const { return texts.currentTranslations(); }

    FavoriteDevice selectTarget() const
    {
        if (parts.isThisDevice || !parts.pairedRecord)
            return parts.favorite;
        return parts.pairedRecord(parts.favorite.fingerprint.toLower()).value_or(parts.favorite);
    }
    std::optional<Device> selectDevice(const FavoriteDevice& record) const
    {
        if (parts.isThisDevice)
            return parts.device;
        return parts.nearbyDevice ? parts.nearbyDevice(record.fingerprint.toLower()) : std::nullopt;
    }
    // The device an action goes to, read now.
    std::optional<Device> actionDevice() const { return selectDevice(target); }

    bool isGranted(MediaAction action) const
    {
        return parts.isThisDevice || target.remoteAllow.allows(permissionGroup(action));
    }

    std::optional<MediaHistoryPlaybackState> expectedPlayback(MediaAction action) const
    {
        if (action != MediaAction::playPause || !state || !isKnownPlayback(state->playbackState))
            return std::nullopt;
        return state->playbackState == MediaPlaybackState::playing ? MediaHistoryPlaybackState::paused
                                                                    : MediaHistoryPlaybackState::playing;
    }
    std::optional<bool> expectedMute(MediaAction action) const
    {
        if (action != MediaAction::mute || !state || !state->systemMuted)
            return std::nullopt;
        return !*state->systemMuted;
    }

    MediaState mergeHeldState(MediaState fresh) const
    {
        if (!state)
            return fresh;
        const qint64 now = clock.monotonicMs();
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
        if (!state)
            return;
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
        for (int delay : parts.refreshDelaysMs)
            QTimer::singleShot(delay, q, [model = q] { model->refreshMediaState(); });
    }

    // What a failed operation tells the user; the texts are taken before the wait.
    struct FailureTexts
    {
        QString notPaired;
        QString unsupported;
        QString fallback;
    };
    FailureTexts failureTexts() const
    {
        const Translations t = tr();
        return {targetName() + QStringLiteral(": ") + t.common().devicesNotPaired(), t.common().unsupported(),
            t.common().actionFailed()};
    }

    // At most one error notice, and only while the panel is open; a target that forgot
    // the pairing also closes the panel.
    static QCoro::Task<void> reportFailure(QPointer<RemoteControlPanelModel> self, std::exception_ptr error,
        FailureTexts texts)
    {
        enum class Kind { unpaired, unsupported, native, other } kind = Kind::other;
        QString code;
        QString message = texts.fallback;
        try {
            std::rethrow_exception(error);
        } catch (const UnpairedError&) {
            kind = Kind::unpaired;
        } catch (const UnsupportedOperationException&) {
            kind = Kind::unsupported;
        } catch (const NativeMediaException& e) {
            kind = Kind::native;
            code = e.code();
            message = e.message();
        } catch (const CommandError& e) {
            message = e.text();
        } catch (const std::exception& e) {
            message = QString::fromStdString(e.what());
        } catch (...) {
        }
        if (!self)
            co_return;
        Impl& d = *self->d;
        switch (kind) {
        case Kind::unpaired:
            if (d.parts.close)
                d.parts.close();
            d.notices.showError(texts.notPaired, SnackbarPosition::top);
            co_return;
        case Kind::unsupported: d.notices.showError(texts.unsupported, SnackbarPosition::top); co_return;
        case Kind::native: {
            Notices& notices = d.notices;
            if (d.parts.accessibilityError) {
                auto explaining = d.parts.accessibilityError(code, message);
                const bool explained = co_await explaining;
                if (explained || !self)
                    co_return;
            }
            notices.showError(message, SnackbarPosition::top);
            co_return;
        }
        case Kind::other: d.notices.showError(message, SnackbarPosition::top); co_return;
        }
    }

    // Awaits the operation and tells its outcome. On success the predicted state is held
    // and read again soon; the success notice shows even when the panel was closed.
    QCoro::Task<void> runWithFeedback(QCoro::Task<void> operation, QString successText,
        std::optional<MediaHistoryPlaybackState> playback = std::nullopt, std::optional<bool> mute = std::nullopt)
    {
        QPointer<RemoteControlPanelModel> self(q);
        Notices& shownOn = notices;
        const FailureTexts texts = failureTexts();
        std::exception_ptr error;
        try {
            co_await operation;
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            auto reporting = reportFailure(self, error, texts);
            co_await reporting;
            co_return;
        }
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
        Impl& d = *self->d;
        if (d.rechecking || !d.parts.refreshNearby)
            co_return;
        d.rechecking = true;
        const auto refreshNearby = d.parts.refreshNearby;
        try {
            auto probing = refreshNearby(std::move(device));
            co_await probing;
        } catch (...) {
        }
        if (!self)
            co_return;
        self->d->rechecking = false;
        self->refresh();
    }

    LocalRecorder recorder() const
    {
        return LocalRecorder{parts.record, texts.deviceTypeLabel(int(DeviceType::thisDevice)), target.deviceType,
            target.fingerprint, parts.device.ip};
    }
};

} // namespace couchwave

namespace couchwave {

RemoteControlPanelModel::RemoteControlPanelModel(const RemotePanelParts& parts, Notices& notices,
    const TranslationSettings& texts, const Clock& clock, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this, parts, notices, texts, clock))
{
    d->target = d->selectTarget();
    d->watched = d->selectDevice(d->target);
    if (d->parts.pollInterval.count() > 0) {
        d->pollTimer.setInterval(d->parts.pollInterval);
        connect(&d->pollTimer, &QTimer::timeout, this, [this] { refreshMediaState(); });
        d->pollTimer.start();
    }
    refreshMediaState(true);
}

RemoteControlPanelModel::~RemoteControlPanelModel() = default;

QString RemoteControlPanelModel::title() const
{
    return d->targetName();
}

bool RemoteControlPanelModel::offline() const
{
    return !d->parts.isThisDevice && !d->watched;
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
    return d->state && d->state->systemMuted ? int(*d->state->systemMuted) : -1;
}

QVariantList RemoteControlPanelModel::buttons() const
{
    const Translations t = d->tr();
    const auto playback = d->state ? d->state->playbackState : MediaPlaybackState::unknown;
    const bool muted = d->state && d->state->systemMuted.value_or(false);
    QVariantList buttons;
    for (MediaAction action : kActions) {
        QString label = mediaActionLabel(t, action);
        QString glyph;
        switch (action) {
        case MediaAction::previous: glyph = IconSet::glyph("actionPrevious"); break;
        case MediaAction::playPause:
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
    FavoriteDevice target = d->selectTarget();
    std::optional<Device> watched = d->selectDevice(target);
    if (target == d->target && watched == d->watched)
        return;
    d->target = std::move(target);
    d->watched = std::move(watched);
    Q_EMIT changed();
}

void RemoteControlPanelModel::press(int action)
{
    const std::optional<MediaAction> pressed = actionAt(action);
    if (!pressed)
        return;
    if (*pressed == MediaAction::openUrl)
        promptOpenUrl();
    else if (*pressed == MediaAction::openFile)
        browseFiles();
    else
        runAction(action);
}

QCoro::Task<void> RemoteControlPanelModel::refreshMediaState(bool initial)
{
    if (d->refreshing)
        co_return;
    d->refreshing = true;
    QPointer<RemoteControlPanelModel> self(this);
    std::optional<MediaState> fresh;
    try {
        if (d->parts.isThisDevice) {
            auto reading = d->parts.localState();
            fresh = co_await reading;
        } else if (const std::optional<Device> device = d->actionDevice()) {
            auto fetching = d->parts.fetchState(*device);
            const MediaStateResult result = co_await fetching;
            if (self) {
                if (result.reachable) {
                    if (d->parts.sighted)
                        d->parts.sighted(*device);
                } else {
                    Impl::recheck(self, *device);
                }
                fresh = result.state;
            }
        } else if (initial) {
            // A paired device that is not listed: its stored address may still answer.
            Impl::recheck(self, deviceFromFavorite(d->target, d->target.ip));
        }
    } catch (...) {
        // A failed read only leads to the reachability check above.
    }
    if (!self)
        co_return;
    d->refreshing = false;
    if (!fresh)
        co_return;
    d->state = d->mergeHeldState(*fresh);
    Q_EMIT changed();
}

QCoro::Task<void> RemoteControlPanelModel::runAction(int index)
{
    const std::optional<MediaAction> action = actionAt(index);
    if (!action || *action == MediaAction::openUrl || *action == MediaAction::openFile || !d->isGranted(*action))
        co_return;
    // Predicted now, from the state the user saw when pressing.
    ResultTextArgs args;
    args.action = *action;
    args.expectedPlayback = d->expectedPlayback(*action);
    args.expectedMute = d->expectedMute(*action);
    const Translations t = d->tr();
    if (d->parts.isThisDevice) {
        auto running = d->runWithFeedback(
            runLocal(d->parts.performLocal, d->recorder(), *action, args.expectedPlayback, args.expectedMute),
            localResultText(t, args), args.expectedPlayback, args.expectedMute);
        co_await running;
        co_return;
    }
    const std::optional<Device> device = d->actionDevice();
    if (!device)
        co_return;
    auto sending = d->runWithFeedback(d->parts.sendAction(*action, *device, args.expectedPlayback, args.expectedMute),
        outgoingResultText(t, args, d->targetName()), args.expectedPlayback, args.expectedMute);
    co_await sending;
}

QCoro::Task<void> RemoteControlPanelModel::promptOpenUrl()
{
    if (!d->isGranted(MediaAction::openUrl) || !d->parts.askUrl)
        co_return;
    QPointer<RemoteControlPanelModel> self(this);
    std::optional<QString> initial;
    if (const std::optional<QUrl> clipboard = parseAllowedUrl(d->parts.clipboardText ? d->parts.clipboardText() : QString()))
        initial = clipboard->toString();
    auto asking = d->parts.askUrl(initial);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer)
        co_return;
    const Translations t = d->tr();
    const QString text = normalizeUrlInput(*answer);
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
    if (d->parts.isThisDevice) {
        auto opening = d->runWithFeedback(openUrlLocally(d->parts.launchUrl, d->recorder(), *url, t.common().actionFailed()),
            localResultText(t, args));
        co_await opening;
    } else {
        auto sending = d->runWithFeedback(d->parts.sendUrl(*device, *args.url), outgoingResultText(t, args, d->targetName()));
        co_await sending;
    }
}

QCoro::Task<void> RemoteControlPanelModel::browseFiles()
{
    if (d->loadingFiles || !d->isGranted(MediaAction::openFile))
        co_return;
    const std::optional<Device> device = d->actionDevice();
    if (!device)
        co_return;
    QPointer<RemoteControlPanelModel> self(this);
    d->loadingFiles = true;
    Q_EMIT changed();
    const Impl::FailureTexts failureTexts = d->failureTexts();
    MediaFileListDto listing;
    std::exception_ptr error;
    try {
        if (d->parts.isThisDevice) {
            auto scanning = d->parts.scanLocal();
            listing = co_await scanning;
        } else {
            auto asking = d->parts.listFiles(*device);
            listing = co_await asking;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    d->loadingFiles = false;
    Q_EMIT changed();
    if (error) {
        auto reporting = Impl::reportFailure(self, error, failureTexts);
        co_await reporting;
        co_return;
    }
    const Translations t = d->tr();
    if (listing.files.isEmpty()) {
        d->notices.show(t.files().noMediaFilesFound(), SnackbarPosition::top);
        co_return;
    }
    if (!d->parts.browseFiles)
        co_return;
    FileBrowserInput input;
    if (!d->parts.isThisDevice)
        input.deviceName = d->targetName();
    input.files = listing.files;
    input.truncated = listing.truncated;
    d->browsing = true;
    Q_EMIT changed();
    auto choosing = d->parts.browseFiles(std::move(input));
    const std::optional<MediaFileDto> chosen = co_await choosing;
    if (!self)
        co_return;
    d->browsing = false;
    Q_EMIT changed();
    if (!chosen || !d->isGranted(MediaAction::openFile))
        co_return;
    ResultTextArgs args;
    args.action = MediaAction::openFile;
    args.fileName = chosen->name;
    if (d->parts.isThisDevice) {
        const std::optional<QString> path = d->parts.resolveLocal ? d->parts.resolveLocal(chosen->id) : std::nullopt;
        auto opening = d->runWithFeedback(openFileLocally(path, d->parts.openLocalFile, d->recorder(), *chosen,
                                              t.files().fileNotAvailable(), t.common().actionFailed()),
            localResultText(t, args));
        co_await opening;
    } else {
        auto sending = d->runWithFeedback(
            d->parts.sendFile(chosen->id, chosen->name, *device), outgoingResultText(t, args, d->targetName()));
        co_await sending;
    }
}

} // namespace couchwave
