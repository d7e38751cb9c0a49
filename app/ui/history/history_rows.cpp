/*
 * Feeds the history tab's list view. HistoryRows holds the built rows and exposes them by role.
 * replace compares a new list with the current one by entry id and emits only removals, insertions
 * and content changes. It resets the model instead when kept rows change order or when the changes
 * fall into more than kMaxChangeRuns runs. updateChanged then swaps in the rows whose contents
 * differ.
 */
#include "ui/history/history_rows.h"

#include <QSet>

#include <utility>

namespace couchwave {

namespace {

// More separate runs of rows that came or went than this, and the views start afresh: one
// reset costs less than many small moves (a filter chosen, many entries deleted).
constexpr int kMaxChangeRuns = 16;

// Runs of rows as first index and count.
using Runs = std::vector<std::pair<int, int>>;

// Indices must come in ascending order. Example: 2, 3, 5 give the runs (2, 2) and (5, 1).
void addToRuns(Runs& runs, int index)
{
    if (!runs.empty() && runs.back().first + runs.back().second == index)
        ++runs.back().second;
    else
        runs.emplace_back(index, 1);
}

} // namespace

int HistoryRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case EntryIdRole: return row.entryId;
    // The display and title roles share the title.
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case GlyphRole: return row.glyph;
    case ResultRole: return row.result;
    case ResultLabelRole: return row.resultLabel;
    case SpokenResultRole: return row.spokenResult;
    case SelectedRole: return row.selected;
    default: return {};
    }
}

QHash<int, QByteArray> HistoryRows::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {GlyphRole, "glyph"},
        {ResultRole, "result"}, {ResultLabelRole, "resultLabel"},
        {SpokenResultRole, "spokenResult"}, {SelectedRole, "selected"}};
}

void HistoryRows::replace(std::vector<Row> rows)
{
    QSet<QString> newIds;
    newIds.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        newIds.insert(row.entryId);
    QSet<QString> oldIds;
    oldIds.reserve(qsizetype(m_rows.size()));
    Runs removals;
    // Removal runs use indices in the old list.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        oldIds.insert(m_rows[i].entryId);
        if (!newIds.contains(m_rows[i].entryId))
            addToRuns(removals, int(i));
    }
    // The rows both lists hold must keep their order; the new ones fill the gaps.
    std::vector<const Row*> staying;
    staying.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        if (newIds.contains(row.entryId))
            staying.push_back(&row);
    }
    Runs insertions;
    size_t next = 0;
    // Insertion runs use indices in the new list. Each kept row must be the next one in `staying`;
    // otherwise the order changed and only a reset can express it. Example: old a, b, c and new d,
    // a, c remove b at 1, insert d at 0, and match a and c in order.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!oldIds.contains(rows[i].entryId)) {
            addToRuns(insertions, int(i));
        } else if (next < staying.size() && staying[next]->entryId == rows[i].entryId) {
            ++next;
        } else {
            reset(std::move(rows));
            return;
        }
    }
    if (int(removals.size() + insertions.size()) > kMaxChangeRuns) {
        reset(std::move(rows));
        return;
    }
    // From the end, so the indices of the runs before stay right.
    for (auto run = removals.crbegin(); run != removals.crend(); ++run) {
        beginRemoveRows({}, run->first, run->first + run->second - 1);
        m_rows.erase(m_rows.begin() + run->first, m_rows.begin() + run->first + run->second);
        endRemoveRows();
    }
    // After the removals only the staying rows remain, in order. Inserting runs in ascending order
    // puts each at its final index, because every row before it is already final. In the example,
    // a, c becomes d, a, c.
    for (const auto& [first, count] : insertions) {
        beginInsertRows({}, first, first + count - 1);
        m_rows.insert(m_rows.begin() + first, rows.begin() + first, rows.begin() + first + count);
        endInsertRows();
    }
    // Both lists now hold the same ids in the same order, so rows compare index by index.
    updateChanged(rows);
}

void HistoryRows::updateChanged(std::vector<Row>& rows)
{
    Runs changed;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Unchanged rows are skipped and changed ones are moved out of `rows`, which the caller no
        // longer uses. Each run of changed rows gets one dataChanged covering all roles.
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        addToRuns(changed, int(i));
    }
    for (const auto& [first, count] : changed)
        Q_EMIT dataChanged(index(first), index(first + count - 1));
}

void HistoryRows::reset(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

} // namespace couchwave
