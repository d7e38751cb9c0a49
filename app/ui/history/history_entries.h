#pragma once

#include "core/enums.h"
#include "core/media_records.h"
#include "i18n/translations.h"

#include <QList>
#include <QString>

#include <optional>

namespace couchwave {

class DateTimeFormatter;

// One line of an entry's details sheet: what it shows and, when that is shortened, the
// raw text behind it (the full URL).
struct HistoryDetail
{
    HistoryDetailKind kind = HistoryDetailKind::status;
    QString text;
    std::optional<QString> value;
    bool operator==(const HistoryDetail&) const = default;
};

// What one history entry's row and details sheet show. Icons are names of `Icons`.
struct HistoryRowContent
{
    QString title;
    // Device, direction arrow and time, joined by " • ".
    QString subtitle;
    const char* icon = nullptr;
    MediaHistoryResult result = MediaHistoryResult::performed;
    std::optional<DeviceType> deviceType;
    QList<HistoryDetail> details;
};

// "Play" or "Pause" for a play-pause with a recorded state, "Mute" or "Unmute" for a mute
// with one, else the action's label.
QString historyCommandLabel(const MediaHistoryEntry& entry, const Translations& texts);
// The label, with " (count)" for an entry that stands for several commands.
QString historyEntryTitle(const MediaHistoryEntry& entry, const Translations& texts);
QString historyResultLabel(MediaHistoryResult result, const Translations& texts);
QString historyDirectionLabel(MediaHistoryDirection direction, const Translations& texts);
// The success text of a performed entry; otherwise its reason (or result), with " (#code)".
QString historyStatusText(const MediaHistoryEntry& entry, const Translations& texts);
// The result as a screen reader hears it with the row: its label, and for an entry that was
// not performed its status text ("Failed: no-player", "Ignored (#409)").
QString historySpokenResult(const MediaHistoryEntry& entry, const Translations& texts);

// Local date "yMd", a blank and time "jm" (or "jms" for the details) in the language.
QString formatHistoryTime(const QDateTime& time, const DateTimeFormatter& formatter, const QString& localeTag);
QString formatHistoryDetailTime(const QDateTime& time, const DateTimeFormatter& formatter, const QString& localeTag);

const char* historyCommandIcon(const MediaHistoryEntry& entry);
const char* historyDetailIcon(HistoryDetailKind kind, const MediaHistoryEntry& entry);
const char* deviceTypeIcon(std::optional<DeviceType> type);

// Device (when given), direction arrow and the formatted time, joined by " • ".
QString historyRowSubtitle(
    const MediaHistoryEntry& entry, const std::optional<QString>& deviceName, const QString& timeText);

// The row and details of an entry; `deviceName` (when given) goes into the subtitle and
// the device line.
HistoryRowContent historyRowContent(const MediaHistoryEntry& entry, const std::optional<QString>& deviceName,
    const Translations& texts, const DateTimeFormatter& formatter);

} // namespace couchwave
