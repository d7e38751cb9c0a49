/*
 * Turns a media history entry into the texts and icon names of its row and details sheet. Labels,
 * status texts and icons read the command together with its recorded playback or mute state. A
 * play-pause reads as play or pause once its state is known; without a state it keeps the neutral
 * label. historyRowContent gathers these into the title, the icon, a subtitle of device, arrow and
 * short time, and detail lines ordered url, device, time and status.
 */
#include "ui/history/history_entries.h"

#include "ui/controls/date_time_formatter.h"
#include "ui/media/remote_panel_rules.h"

#include <QStringList>

namespace couchwave {

namespace {

// Joins the subtitle's parts and the device line's name and arrow.
const QString kSeparator = QStringLiteral(" • ");
const QString kIncomingArrow = QStringLiteral("↓");
const QString kOutgoingArrow = QStringLiteral("↑");

// Local entries have no arrow, so the subtitle and the device line leave it out.
std::optional<QString> directionArrow(MediaHistoryDirection direction)
{
    switch (direction) {
    case MediaHistoryDirection::incoming: return kIncomingArrow;
    case MediaHistoryDirection::outgoing: return kOutgoingArrow;
    case MediaHistoryDirection::local: return std::nullopt;
    }
    return std::nullopt;
}

// Paused and stopped both count as a known pause; no state, or any other one, does not.
bool knownPaused(const std::optional<MediaHistoryPlaybackState>& state)
{
    return state == MediaHistoryPlaybackState::paused || state == MediaHistoryPlaybackState::stopped;
}

QString successText(const MediaHistoryEntry& entry, const Translations& texts)
{
    const auto done = texts.sentSuccessfully();
    switch (entry.command) {
    case MediaAction::previous: return done.previous();
    case MediaAction::playPause:
        // A recorded playing reads as play, paused or stopped as pause, anything else as
        // play-pause.
        if (entry.playbackState == MediaHistoryPlaybackState::playing)
            return done.play();
        return knownPaused(entry.playbackState) ? done.pause() : done.playPause();
    case MediaAction::next: return done.next();
    case MediaAction::volumeDown: return done.volumeDown();
    // Only a recorded false reads as unmute; a recorded true or no record reads as mute.
    case MediaAction::mute: return entry.systemMuted == false ? done.unmute() : done.mute();
    case MediaAction::volumeUp: return done.volumeUp();
    case MediaAction::openUrl: return done.openUrl();
    case MediaAction::openFile: return done.openFile();
    case MediaAction::fullScreen: return done.fullScreen();
    }
    return {};
}

} // namespace

QString historyCommandLabel(const MediaHistoryEntry& entry, const Translations& texts)
{
    if (entry.command == MediaAction::playPause) {
        if (entry.playbackState == MediaHistoryPlaybackState::playing)
            return texts.actions().play();
        if (knownPaused(entry.playbackState))
            return texts.actions().pause();
    }
    // A mute with a recorded state is named by it; without one it gets the action's plain label.
    if (entry.command == MediaAction::mute && entry.systemMuted)
        return *entry.systemMuted ? texts.actions().mute() : texts.actions().unmute();
    return mediaActionLabel(texts, entry.command);
}

QString historyEntryTitle(const MediaHistoryEntry& entry, const Translations& texts)
{
    const QString label = historyCommandLabel(entry, texts);
    // An entry with a count of 1 or less shows the bare label; a count of 3 gives "label (3)".
    if (entry.count <= 1)
        return label;
    return label + QStringLiteral(" (") + QString::number(entry.count) + QLatin1Char(')');
}

QString historyResultLabel(MediaHistoryResult result, const Translations& texts)
{
    switch (result) {
    case MediaHistoryResult::performed: return texts.history().resultPerformed();
    case MediaHistoryResult::ignored: return texts.history().resultIgnored();
    case MediaHistoryResult::failed: return texts.history().resultFailed();
    }
    return {};
}

QString historyDirectionLabel(MediaHistoryDirection direction, const Translations& texts)
{
    switch (direction) {
    case MediaHistoryDirection::incoming: return texts.history().received();
    case MediaHistoryDirection::outgoing: return texts.history().sent();
    case MediaHistoryDirection::local: return texts.history().thisDevice();
    }
    return {};
}

QString historyStatusText(const MediaHistoryEntry& entry, const Translations& texts)
{
    if (entry.result == MediaHistoryResult::performed)
        return successText(entry, texts);
    // A reason takes the place of the result label: a failed entry with no reason and code 409
    // gives "<failed label> (#409)".
    QString text = entry.reason ? *entry.reason : historyResultLabel(entry.result, texts);
    if (entry.statusCode)
        text += QStringLiteral(" (#") + QString::number(*entry.statusCode) + QLatin1Char(')');
    return text;
}

QString historySpokenResult(const MediaHistoryEntry& entry, const Translations& texts)
{
    const QString label = historyResultLabel(entry.result, texts);
    if (entry.result == MediaHistoryResult::performed)
        return label;
    const QString status = historyStatusText(entry, texts);
    // Avoids saying the label twice: with a label of "Failed", "Failed (#500)" is spoken as it is,
    // while the reason "no-player" gives "Failed: no-player".
    return status.startsWith(label) ? status : label + QStringLiteral(": ") + status;
}

QString formatHistoryTime(const QDateTime& time, const DateTimeFormatter& formatter, const QString& localeTag)
{
    return formatDateAndTime(time, formatter, localeTag);
}

QString formatHistoryDetailTime(const QDateTime& time, const DateTimeFormatter& formatter, const QString& localeTag)
{
    // Differs from formatHistoryTime only in the true passed to formatDateAndTime, which asks for
    // the detail form.
    return formatDateAndTime(time, formatter, localeTag, true);
}

const char* historyCommandIcon(const MediaHistoryEntry& entry)
{
    switch (entry.command) {
    case MediaAction::previous: return "actionPrevious";
    case MediaAction::playPause:
        if (entry.playbackState == MediaHistoryPlaybackState::playing)
            return "actionPlay";
        return knownPaused(entry.playbackState) ? "actionPause" : "actionPlayPause";
    case MediaAction::next: return "actionNext";
    case MediaAction::volumeDown: return "actionVolumeDown";
    // Only a recorded true shows the mute icon; false or no record shows unmute.
    case MediaAction::mute: return entry.systemMuted == true ? "actionMute" : "actionUnmute";
    case MediaAction::volumeUp: return "actionVolumeUp";
    case MediaAction::openUrl: return "actionOpenUrl";
    case MediaAction::openFile: return "actionOpenFile";
    case MediaAction::fullScreen: return "actionFullScreen";
    }
    // Reached only for a value outside the enum's cases.
    return "actionPlayPause";
}

const char* deviceTypeIcon(std::optional<DeviceType> type)
{
    // With no device type the generic devices tab icon stands in.
    if (!type)
        return "tabDevices";
    switch (*type) {
    case DeviceType::android: return "deviceAndroid";
    case DeviceType::ios: return "deviceIos";
    case DeviceType::mac: return "deviceMac";
    case DeviceType::windows: return "deviceWindows";
    case DeviceType::linux: return "deviceLinux";
    case DeviceType::unknown: return "deviceUnknown";
    case DeviceType::thisDevice: return "deviceThis";
    }
    return "deviceUnknown";
}

const char* historyDetailIcon(HistoryDetailKind kind, const MediaHistoryEntry& entry)
{
    switch (kind) {
    case HistoryDetailKind::status:
        // The status line takes the command's icon only for a performed entry; ignored and failed
        // ones show "error".
        return entry.result == MediaHistoryResult::performed ? historyCommandIcon(entry) : "error";
    case HistoryDetailKind::time: return "clock";
    case HistoryDetailKind::device: return deviceTypeIcon(entry.deviceType);
    case HistoryDetailKind::url: return "link";
    }
    return "hint";
}

QString historyRowSubtitle(
    const MediaHistoryEntry& entry, const std::optional<QString>& deviceName, const QString& timeText)
{
    QStringList parts;
    if (deviceName)
        parts << *deviceName;
    if (const std::optional<QString> arrow = directionArrow(entry.direction))
        parts << *arrow;
    parts << timeText;
    return parts.join(kSeparator);
}

HistoryRowContent historyRowContent(const MediaHistoryEntry& entry, const std::optional<QString>& deviceName,
    const Translations& texts, const DateTimeFormatter& formatter)
{
    // The tag is worked out once and shared by the short and detail times.
    const QString tag = localeTag(texts.locale());
    HistoryRowContent row;
    row.title = historyEntryTitle(entry, texts);
    row.icon = historyCommandIcon(entry);
    row.result = entry.result;
    row.deviceType = entry.deviceType;

    row.subtitle = historyRowSubtitle(entry, deviceName, formatHistoryTime(entry.timestamp, formatter, tag));
    const std::optional<QString> arrow = directionArrow(entry.direction);

    // The line shows the shortened URL but keeps the full one as its value, which copyDetail puts
    // on the clipboard.
    if (entry.url)
        row.details.append({HistoryDetailKind::url, displayUrl(*entry.url), *entry.url});
    if (deviceName) {
        QString line = *deviceName;
        // For example "Phone • ↓ (received label)"; with no arrow the line is just the name.
        if (arrow)
            line += kSeparator + *arrow + QStringLiteral(" (") + historyDirectionLabel(entry.direction, texts)
                + QLatin1Char(')');
        row.details.append({HistoryDetailKind::device, line, std::nullopt});
    }
    // Time and status lines are always there, while URL and device lines appear only when the
    // entry has them.
    row.details.append({HistoryDetailKind::time, formatHistoryDetailTime(entry.timestamp, formatter, tag), std::nullopt});
    row.details.append({HistoryDetailKind::status, historyStatusText(entry, texts), std::nullopt});
    return row;
}

} // namespace couchwave
