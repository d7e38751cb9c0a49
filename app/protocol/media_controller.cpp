#include "protocol/media_controller.h"

#include <exception>

namespace couchwave {

Q_LOGGING_CATEGORY(lcMediaController, "MediaController")

QString incomingNoticeText(const Translations& texts, MediaAction action, const QString& name,
    std::optional<MediaHistoryPlaybackState> playbackState, std::optional<bool> systemMuted)
{
    const CommandReceivedTexts t = texts.commandReceived();
    switch (action) {
    case MediaAction::previous:
        return t.previous(name);
    case MediaAction::playPause:
        if (playbackState == MediaHistoryPlaybackState::playing)
            return t.play(name);
        if (playbackState == MediaHistoryPlaybackState::paused || playbackState == MediaHistoryPlaybackState::stopped)
            return t.pause(name);
        return t.playPause(name);
    case MediaAction::next:
        return t.next(name);
    case MediaAction::volumeDown:
        return t.volumeDown(name);
    case MediaAction::mute:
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
    return t.playPause(name, reason);
}

QCoro::Task<void> MediaController::recordIncoming(MediaAction action, QString clientAddress,
    MediaHistoryResult result, std::optional<FavoriteDevice> sender, IncomingDetails details)
{
    MediaHistoryEntry entry;
    entry.command = action;
    entry.direction = MediaHistoryDirection::incoming;
    entry.result = result;
    if (sender) {
        entry.alias = displayName(*sender);
        entry.deviceType = sender->deviceType;
        entry.fingerprint = sender->fingerprint;
    }
    entry.ip = std::move(clientAddress);
    entry.statusCode = details.statusCode;
    entry.reason = std::move(details.reason);
    entry.url = std::move(details.url);
    entry.fileId = std::move(details.fileId);
    entry.playbackState = details.playbackState;
    entry.systemMuted = details.systemMuted;
    try {
        co_await m_history.record(std::move(entry));
    } catch (const std::exception& e) {
        qCWarning(lcMediaController) << "Failed to record incoming command" << wireName(action) << e.what();
    } catch (...) {
        qCWarning(lcMediaController) << "Failed to record incoming command" << wireName(action);
    }
}

void MediaController::noticeSuccess(const FavoriteDevice& sender, MediaAction action,
    std::optional<MediaHistoryPlaybackState> playbackState, std::optional<bool> systemMuted)
{
    m_events.push(false, incomingNoticeText(m_texts(), action, displayName(sender), playbackState, systemMuted));
}

void MediaController::noticeFailure(const FavoriteDevice& sender, MediaAction action, const QString& reason,
    std::optional<QString> code)
{
    m_events.push(true, incomingFailureText(m_texts(), action, displayName(sender), reason), std::move(code));
}

} // namespace couchwave
