#pragma once

#include "core/media_records.h"
#include "ui/history/history_rows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace couchwave {

// The rows of earlier builds by entry id, so that a rebuild formats only the entries that
// are new or changed: a time in the language is by far the dearest part of a row.
class HistoryRowCache
{
public:
    // A row without its selection; `timeText` is the entry's time, already formatted.
    using Make = std::function<HistoryRows::Row(
        const MediaHistoryEntry& entry, const std::optional<QString>& deviceName, const QString& timeText)>;
    using FormatTime = std::function<QString(const QDateTime& time)>;

    // The row of `entry` with `deviceName` in its subtitle: the kept one, or one made anew.
    HistoryRows::Row row(const MediaHistoryEntry& entry, const std::optional<QString>& deviceName,
        const FormatTime& formatTime, const Make& make);
    // Forgets the entries that left the history.
    void prune(const QList<MediaHistoryEntry>& history);
    // Every row again (the language changed).
    void clear() { m_kept.clear(); }

private:
    struct Kept
    {
        MediaHistoryEntry entry;
        std::optional<QString> deviceName;
        QString timeText;
        HistoryRows::Row row;
    };
    QHash<QString, Kept> m_kept;
};

} // namespace couchwave
