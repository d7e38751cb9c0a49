/*
 * Turns panel actions and typed URLs into display text: a scheme check that puts https in front of
 * bare addresses, a label for each action, success notices for a paired target (naming the device)
 * and for this device, and a URL shortener used inside those notices. Play / pause and mute
 * notices pick their wording from the state expected after the press, and fall back to the neutral
 * text when none is known.
 */
#include "ui/media/remote_panel_rules.h"

#include <QRegularExpression>

namespace couchwave {

QString normalizeUrlInput(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || scheme.match(trimmed).hasMatch())
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

QString mediaActionLabel(const Translations& texts, MediaAction action)
{
    const auto a = texts.actions();
    switch (action) {
    case MediaAction::previous: return a.previousTrack();
    case MediaAction::playPause: return a.playPause();
    case MediaAction::next: return a.nextTrack();
    case MediaAction::volumeDown: return a.volumeDown();
    case MediaAction::mute: return a.mute();
    case MediaAction::volumeUp: return a.volumeUp();
    case MediaAction::openUrl: return a.openUrl();
    case MediaAction::openFile: return texts.files().openFile();
    case MediaAction::fullScreen: return a.fullScreen();
    }
    // Reached only for a value outside the listed enumerators, giving an empty label.
    return {};
}

namespace {

enum class Expected { unknown, playing, pausedOrStopped };

// Paused and stopped share the Pause wording; an absent or unknown expectation gives the combined
// Play / Pause text.
Expected expectedPlayback(const ResultTextArgs& args)
{
    if (!args.expectedPlayback)
        return Expected::unknown;
    switch (*args.expectedPlayback) {
    case MediaHistoryPlaybackState::playing: return Expected::playing;
    case MediaHistoryPlaybackState::paused:
    case MediaHistoryPlaybackState::stopped: return Expected::pausedOrStopped;
    case MediaHistoryPlaybackState::unknown: return Expected::unknown;
    }
    return Expected::unknown;
}

QString shownUrl(const Translations& texts, const ResultTextArgs& args)
{
    return args.url ? displayUrl(*args.url) : mediaActionLabel(texts, MediaAction::openUrl);
}

QString shownFile(const Translations& texts, const ResultTextArgs& args)
{
    return args.fileName ? *args.fileName : mediaActionLabel(texts, MediaAction::openFile);
}

} // namespace

QString outgoingResultText(const Translations& texts, const ResultTextArgs& args, const QString& name)
{
    const auto t = texts.commandSent();
    switch (args.action) {
    case MediaAction::previous: return t.previous(name);
    case MediaAction::playPause:
        switch (expectedPlayback(args)) {
        case Expected::playing: return t.play(name);
        case Expected::pausedOrStopped: return t.pause(name);
        case Expected::unknown: return t.playPause(name);
        }
        break;
    case MediaAction::next: return t.next(name);
    case MediaAction::volumeDown: return t.volumeDown(name);
    // Only an expectation that holds false says Unmute; true or none both say Mute.
    case MediaAction::mute: return args.expectedMute == false ? t.unmute(name) : t.mute(name);
    case MediaAction::volumeUp: return t.volumeUp(name);
    case MediaAction::openUrl: return t.openUrl(name, shownUrl(texts, args));
    case MediaAction::openFile: return t.openFile(name, shownFile(texts, args));
    case MediaAction::fullScreen: return t.fullScreen(name);
    }
    return {};
}

QString localResultText(const Translations& texts, const ResultTextArgs& args)
{
    const auto t = texts.sentSuccessfully();
    switch (args.action) {
    case MediaAction::previous: return t.previous();
    case MediaAction::playPause:
        switch (expectedPlayback(args)) {
        case Expected::playing: return t.play();
        case Expected::pausedOrStopped: return t.pause();
        case Expected::unknown: return t.playPause();
        }
        break;
    case MediaAction::next: return t.next();
    case MediaAction::volumeDown: return t.volumeDown();
    case MediaAction::mute: return args.expectedMute == false ? t.unmute() : t.mute();
    case MediaAction::volumeUp: return t.volumeUp();
    // An opened URL or file on this device uses the opened texts, not the sent-successfully ones.
    case MediaAction::openUrl: return texts.opened().url(shownUrl(texts, args));
    case MediaAction::openFile: return texts.opened().file(shownFile(texts, args));
    case MediaAction::fullScreen: return t.fullScreen();
    }
    return {};
}

QString displayUrl(const QString& text)
{
    static const QRegularExpression prefix(QStringLiteral("^(?:https?://)?(?:www\\.)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = text;
    shown.remove(prefix);
    // The size check keeps a lone "/" from being chopped to nothing.
    if (shown.size() >= 2 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    return shown.isEmpty() ? text : shown;
}

} // namespace couchwave
