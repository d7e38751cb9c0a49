/*
 * Turns a media action into its translated label, or into the notice shown after the command was
 * sent to another device or carried out here. Both notice builders pick a text for each action;
 * the expected outcome chooses between play and pause and between mute and unmute, and URLs are
 * shortened through displayUrl.
 */
#include "ui/command_result_texts.h"

#include <QRegularExpression>

namespace couchwave {

namespace {

// A command expected to leave playback playing reads as play, and one expected to leave it paused
// or stopped reads as pause; an unknown state keeps the combined play/pause text.
enum class PlayPauseShown { play, pause, either };

PlayPauseShown playPauseShown(const std::optional<MediaHistoryPlaybackState>& state)
{
    if (state == MediaHistoryPlaybackState::playing)
        return PlayPauseShown::play;
    if (state == MediaHistoryPlaybackState::paused || state == MediaHistoryPlaybackState::stopped)
        return PlayPauseShown::pause;
    return PlayPauseShown::either;
}

} // namespace

QString mediaActionLabel(MediaAction action, const Translations& texts)
{
    switch (action) {
    case MediaAction::previous: return texts.actions().previousTrack();
    case MediaAction::playPause: return texts.actions().playPause();
    case MediaAction::next: return texts.actions().nextTrack();
    case MediaAction::volumeDown: return texts.actions().volumeDown();
    case MediaAction::mute: return texts.actions().mute();
    case MediaAction::volumeUp: return texts.actions().volumeUp();
    case MediaAction::openUrl: return texts.actions().openUrl();
    case MediaAction::openFile: return texts.files().openFile();
    case MediaAction::fullScreen: return texts.actions().fullScreen();
    }
    // Reached only for a value outside the enum's cases, such as one cast from an integer, and
    // gives an empty label.
    return {};
}

QString displayUrl(const QString& text)
{
    static const QRegularExpression prefix(QStringLiteral("^(?:https?://)?(?:www\\.)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = text;
    shown.remove(prefix);
    if (shown.size() >= 2 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    return shown.isEmpty() ? text : shown;
}

QString outgoingResultText(MediaAction action, const QString& deviceName, const std::optional<QString>& url,
    const std::optional<QString>& fileName, ExpectedOutcome expected, const Translations& texts)
{
    const auto sent = texts.commandSent();
    switch (action) {
    case MediaAction::previous: return sent.previous(deviceName);
    case MediaAction::playPause:
        switch (playPauseShown(expected.playbackState)) {
        case PlayPauseShown::play: return sent.play(deviceName);
        case PlayPauseShown::pause: return sent.pause(deviceName);
        case PlayPauseShown::either: return sent.playPause(deviceName);
        }
        // Reached only if playPauseShown returns a value outside its three cases; the function
        // then returns an empty text.
        break;
    case MediaAction::next: return sent.next(deviceName);
    case MediaAction::volumeDown: return sent.volumeDown(deviceName);
    // Only an expected state of not muted reads as unmute; an expected muted state or an unknown
    // one reads as mute.
    case MediaAction::mute: return expected.systemMuted == false ? sent.unmute(deviceName) : sent.mute(deviceName);
    case MediaAction::volumeUp: return sent.volumeUp(deviceName);
    case MediaAction::openUrl:
        // Without a URL, the action's own label is shown in its place.
        return sent.openUrl(deviceName, url ? displayUrl(*url) : mediaActionLabel(action, texts));
    case MediaAction::openFile: return sent.openFile(deviceName, fileName ? *fileName : mediaActionLabel(action, texts));
    case MediaAction::fullScreen: return sent.fullScreen(deviceName);
    }
    return {};
}

QString localResultText(MediaAction action, const std::optional<QString>& url, const std::optional<QString>& fileName,
    ExpectedOutcome expected, const Translations& texts)
{
    const auto done = texts.sentSuccessfully();
    switch (action) {
    case MediaAction::previous: return done.previous();
    case MediaAction::playPause:
        switch (playPauseShown(expected.playbackState)) {
        case PlayPauseShown::play: return done.play();
        case PlayPauseShown::pause: return done.pause();
        case PlayPauseShown::either: return done.playPause();
        }
        break;
    case MediaAction::next: return done.next();
    case MediaAction::volumeDown: return done.volumeDown();
    case MediaAction::mute: return expected.systemMuted == false ? done.unmute() : done.mute();
    case MediaAction::volumeUp: return done.volumeUp();
    case MediaAction::openUrl: return texts.opened().url(url ? displayUrl(*url) : mediaActionLabel(action, texts));
    case MediaAction::openFile: return texts.opened().file(fileName ? *fileName : mediaActionLabel(action, texts));
    case MediaAction::fullScreen: return done.fullScreen();
    }
    return {};
}

} // namespace couchwave
