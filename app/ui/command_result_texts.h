#pragma once

#include "core/enums.h"
#include "core/media_records.h"
#include "i18n/translations.h"

#include <QString>

#include <optional>

namespace couchwave {

// The names and success notices of media commands, shared by every screen that sends or
// repeats one.

// "Previous track", "Play / Pause", ... "Open file", "Full screen".
QString mediaActionLabel(MediaAction action, const Translations& texts);

// A URL without its http(s) scheme and "www.", and without one trailing slash; the text
// itself when nothing would be left.
QString displayUrl(const QString& text);

// What a command's outcome leads the notice to say.
struct ExpectedOutcome
{
    std::optional<MediaHistoryPlaybackState> playbackState;
    std::optional<bool> systemMuted;
};

// The notice of a command another device carried out: "Play command sent to Office Mac",
// "Opened example.com on Office Mac". `url` is shown through displayUrl; without a url or
// file name the action's label stands in.
QString outgoingResultText(MediaAction action, const QString& deviceName, const std::optional<QString>& url,
    const std::optional<QString>& fileName, ExpectedOutcome expected, const Translations& texts);
// The same for this device: "Play sent successfully", "Opened example.com".
QString localResultText(MediaAction action, const std::optional<QString>& url, const std::optional<QString>& fileName,
    ExpectedOutcome expected, const Translations& texts);

} // namespace couchwave
