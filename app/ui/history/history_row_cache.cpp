#include "ui/history/history_row_cache.h"

#include <QSet>

namespace couchwave {

HistoryRows::Row HistoryRowCache::row(const MediaHistoryEntry& entry, const std::optional<QString>& deviceName,
    const FormatTime& formatTime, const Make& make)
{
    Kept& kept = m_kept[entry.id];
    if (kept.entry == entry && !kept.timeText.isNull()) {
        if (kept.deviceName == deviceName)
            return kept.row;
    } else {
        kept.entry = entry;
        kept.timeText = formatTime(entry.timestamp);
    }
    kept.deviceName = deviceName;
    kept.row = make(entry, deviceName, kept.timeText);
    return kept.row;
}

void HistoryRowCache::prune(const QList<MediaHistoryEntry>& history)
{
    // Only entries that were shown are kept: more of them than the history holds means
    // some left it.
    if (m_kept.size() <= history.size())
        return;
    QSet<QString> ids;
    ids.reserve(history.size());
    for (const MediaHistoryEntry& entry : history)
        ids.insert(entry.id);
    m_kept.removeIf([&](const QHash<QString, Kept>::iterator& it) { return !ids.contains(it.key()); });
}

} // namespace couchwave
