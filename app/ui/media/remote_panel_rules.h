#pragma once

#include "core/enums.h"
#include "i18n/translations.h"

#include <QString>

#include <optional>

namespace couchwave {

// What a successful command's notice says, for a remote target (`outgoingResultText`) and
// for this device (`localResultText`). `url` and `fileName` stand in for open URL and open
// file; without them the action's label does. Play / pause and mute name the state
// expected after the press, when one is known.
struct ResultTextArgs
{
    MediaAction action = MediaAction::playPause;
    std::optional<QString> url;
    std::optional<QString> fileName;
    std::optional<MediaHistoryPlaybackState> expectedPlayback;
    std::optional<bool> expectedMute;
};
QString outgoingResultText(const Translations& texts, const ResultTextArgs& args, const QString& deviceName);
QString localResultText(const Translations& texts, const ResultTextArgs& args);

// The action's own label ("Previous track", "Play / Pause", ...).
QString mediaActionLabel(const Translations& texts, MediaAction action);

// The URL typed into the prompt: trimmed, with "https://" in front when it names no scheme.
QString normalizeUrlInput(const QString& text);

// A URL shortened for display: without an http(s) scheme, a "www." prefix and one
// trailing "/"; the text itself when nothing would remain.
QString displayUrl(const QString& text);

} // namespace couchwave
