/*
 * Turns an incoming command's action and outcome into a translated notice or failure text, and
 * holds the steps every route shares: finding the paired sender, spotting a hung-up requester,
 * writing the network log, filling in and storing a history entry, and pushing a notice. A route
 * resolves its sender once with pairedSender, then reports each outcome through recordIncoming and
 * noticeSuccess or noticeFailure. librarySettings reads folders and extensions from the settings
 * state on each call, so a change applies to the next request.
 */
#include "protocol/media_controller.h"

#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "net/connection_watch.h"
#include "protocol/api_answers.h"
#include "protocol/server_notifier.h"

#include <exception>

namespace couchwave {

// Category for the warnings the routes log when the host cannot carry out an action, and for
// failed history writes.
Q_LOGGING_CATEGORY(lcMediaController, "MediaController")

QString incomingNoticeText(const Translations& texts, MediaAction action, const QString& name,
    std::optional<MediaHistoryPlaybackState> playbackState, std::optional<bool> systemMuted)
{
    // The texts come from the translations the caller passes, which noticeSuccess and
    // noticeFailure take afresh for each notice.
    const CommandReceivedTexts t = texts.commandReceived();
    switch (action) {
    case MediaAction::previous:
        return t.previous(name);
    case MediaAction::playPause:
        // Playing means the toggle is expected to have started playback, so the notice says play;
        // paused or stopped means it says pause.
        if (playbackState == MediaHistoryPlaybackState::playing)
            return t.play(name);
        if (playbackState == MediaHistoryPlaybackState::paused || playbackState == MediaHistoryPlaybackState::stopped)
            return t.pause(name);
        // Without a known state, as when the prediction did not arrive in time, the neutral
        // play/pause text is used.
        return t.playPause(name);
    case MediaAction::next:
        return t.next(name);
    case MediaAction::volumeDown:
        return t.volumeDown(name);
    case MediaAction::mute:
        // Only a state known to be unmuted reads as unmute; both muted and unknown read as mute.
        return systemMuted == false ? t.unmute(name) : t.mute(name);
    case MediaAction::volumeUp:
        return t.volumeUp(name);
    case MediaAction::openUrl:
        return t.openUrl(name);
    case MediaAction::openFile:
        return t.openFile(name);
    case MediaAction::fullScreen:
        return t.fullScreen(name);
    }
    // Reached only by a value outside the listed actions; it falls back to the play/pause text.
    return t.playPause(name);
}

QString incomingFailureText(const Translations& texts, MediaAction action, const QString& name, const QString& reason)
{
    const CommandFailedTexts t = texts.commandFailed();
    switch (action) {
    case MediaAction::previous:
        return t.previous(name, reason);
    case MediaAction::playPause:
        return t.playPause(name, reason);
    case MediaAction::next:
        return t.next(name, reason);
    case MediaAction::volumeDown:
        return t.volumeDown(name, reason);
    case MediaAction::mute:
        return t.mute(name, reason);
    case MediaAction::volumeUp:
        return t.volumeUp(name, reason);
    case MediaAction::openUrl:
        return t.openUrl(name, reason);
    case MediaAction::openFile:
        return t.openFile(name, reason);
    case MediaAction::fullScreen:
        return t.fullScreen(name, reason);
    }
    // Same fallback as for the notice text, for a value outside the listed actions.
    return t.playPause(name, reason);
}

MediaController::MediaController(HistoryNotifier& history, ServerEventsNotifier& events,
    FavoriteDevicesNotifier& favorites, NetworkLogNotifier& networkLog, MediaIdTable& mediaIds,
    const NativeMediaBridge& bridge, UrlLauncher& urlLauncher, const SettingsNotifier& settings,
    const TranslationSettings& texts)
    : m_history(history)
    , m_events(events)
    , m_favorites(favorites)
    , m_networkLog(networkLog)
    , m_mediaIds(mediaIds)
    , m_bridge(bridge)
    , m_urlLauncher(urlLauncher)
    , m_settings(settings)
    , m_texts(texts)
{
}

MediaLibrarySettings MediaController::librarySettings() const
{
    // Copies both lists out of the current state, so a request works on one snapshot even if the
    // settings change while it awaits.
    const SettingsState& state = m_settings.state();
    return MediaLibrarySettings{state.mediaFolders, state.mediaFileExtensions};
}

void MediaController::registerRoutes(HttpRouter& router, ServerLimiters& limiters)
{
    // The {action} segment arrives as request.pathParameter; mediaAction rejects unknown names and
    // the two open actions. The GET state route does not collide with it, being a different
    // method.
    router.post(QStringLiteral("/velkor/remote/media/{action}"),
        [this](HttpRequest request) { return mediaAction(std::move(request)); });
    router.get(QStringLiteral("/velkor/remote/media/state"),
        [this](HttpRequest request) { return mediaState(std::move(request)); });
    router.get(QStringLiteral("/velkor/remote/media/files"),
        [this, &limiters](HttpRequest request) { return listFiles(std::move(request), limiters.files); });
    router.post(QStringLiteral("/velkor/remote/open-url"),
        [this, &limiters](HttpRequest request) { return openUrl(std::move(request), limiters.open); });
    router.post(QStringLiteral("/velkor/remote/open-file"), [this, &limiters](HttpRequest request) {
        return openFile(std::move(request), limiters.open, limiters.files);
    });
}

std::optional<FavoriteDevice> MediaController::pairedSender(const QString& pairId) const
{
    // Looked up in the current favorites on each request, so an unpairing takes effect at once.
    return findPairedDevice(m_favorites.state(), pairId);
}

std::optional<HttpResponse> MediaController::requesterGone(
    const HttpRequest& request, const QString& route, const QString& name)
{
    // Without a connection object, or while it is still open, the request goes on; only a
    // connection known to be closed stops it.
    if (!request.connection || !request.connection->isClosed())
        return std::nullopt;
    logLine(QStringLiteral("[TCP] Dropped ") + route + QStringLiteral(" from ") + name
        + QStringLiteral(": the requester has hung up"));
    // Nobody reads it: the server drops an answer to a closed connection.
    return jsonResponse(408, QStringLiteral("The requester has hung up"));
}

void MediaController::logLine(const QString& line)
{
    m_networkLog.addLine(line);
}

void MediaController::recordIncoming(MediaHistoryEntry entry, QString clientAddress,
    std::optional<FavoriteDevice> sender)
{
    const MediaAction action = entry.command;
    // The direction and every sender field are overwritten, so whatever the caller put there is
    // ignored; without a sender they stay empty, as for malformed or mismatched bodies.
    entry.direction = MediaHistoryDirection::incoming;
    entry.fingerprint.reset();
    entry.alias.reset();
    entry.deviceType.reset();
    if (sender) {
        entry.alias = displayName(*sender);
        entry.deviceType = sender->deviceType;
        entry.fingerprint = sender->fingerprint;
    }
    // The address is stored even when the sender is unknown.
    entry.ip = std::move(clientAddress);
    recordBestEffort(m_history, std::move(entry), lcMediaController(),
        QStringLiteral("Failed to record incoming command ") + wireName(action));
}

void MediaController::noticeSuccess(const FavoriteDevice& sender, MediaAction action,
    std::optional<MediaHistoryPlaybackState> playbackState, std::optional<bool> systemMuted)
{
    // The first argument is false here and true in noticeFailure, marking the notice as a success
    // or a failure.
    m_events.push(false,
        incomingNoticeText(m_texts.currentTranslations(), action, displayName(sender), playbackState, systemMuted));
}

void MediaController::noticeFailure(const FavoriteDevice& sender, MediaAction action, const QString& reason,
    std::optional<QString> code)
{
    // The optional code travels with the failure notice; a native host error passes its own code
    // here.
    m_events.push(true, incomingFailureText(m_texts.currentTranslations(), action, displayName(sender), reason),
        std::move(code));
}

} // namespace couchwave
