#include "ui/devices/reorderable_list_model.h"

#include <QVariantMap>

#include <algorithm>
#include <vector>

namespace couchwave {

int ReorderableListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ReorderableListModel::data(const QModelIndex& index, int role) const
{
    if (role != ItemRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_items.at(index.row());
}

QHash<int, QByteArray> ReorderableListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

void ReorderableListModel::setKeyField(const QString& field)
{
    if (field == m_keyField)
        return;
    m_keyField = field;
    Q_EMIT keyFieldChanged();
}

QVariant ReorderableListModel::keyOf(const QVariant& item) const
{
    if (m_keyField.isEmpty() || item.typeId() != QMetaType::QVariantMap)
        return item;
    const QVariantMap map = item.toMap();
    const auto found = map.constFind(m_keyField);
    return found == map.cend() ? item : *found;
}

// Views are told of the move as a list view counts it: before the row is taken out.
void ReorderableListModel::moveRow(int from, int to)
{
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_items.move(from, to);
    endMoveRows();
}

bool ReorderableListModel::move(int from, int to)
{
    const auto inside = [this](int row) { return row >= 0 && row < count(); };
    if (!inside(from) || !inside(to))
        return false;
    if (from != to)
        moveRow(from, to);
    return true;
}

void ReorderableListModel::setItems(const QVariantList& items)
{
    const int countBefore = count();
    // Each shown row is matched with the first unmatched item of the same key.
    std::vector<bool> matched(items.size(), false);
    std::vector<int> targets;
    targets.reserve(m_items.size());
    for (const QVariant& shown : std::as_const(m_items)) {
        const QVariant key = keyOf(shown);
        int target = -1;
        for (int i = 0; i < items.size() && target < 0; ++i) {
            if (!matched[i] && keyOf(items.at(i)) == key)
                target = i;
        }
        if (target >= 0)
            matched[target] = true;
        targets.push_back(target);
    }

    for (int row = int(targets.size()) - 1; row >= 0; --row) {
        if (targets[row] >= 0)
            continue;
        beginRemoveRows({}, row, row);
        m_items.removeAt(row);
        endRemoveRows();
        targets.erase(targets.begin() + row);
    }

    // The kept rows take the owner's order, each moved up to its place.
    for (int place = 0; place < int(targets.size()); ++place) {
        const auto next = std::min_element(targets.begin() + place, targets.end());
        const int row = int(next - targets.begin());
        if (row == place)
            continue;
        moveRow(row, place);
        std::rotate(targets.begin() + place, next, next + 1);
    }

    // Rows before an item's place now hold exactly the items before it, so each new one goes
    // in at its own index.
    for (int i = 0; i < items.size(); ++i) {
        if (matched[i])
            continue;
        beginInsertRows({}, i, i);
        m_items.insert(i, items.at(i));
        endInsertRows();
    }

    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row) == items.at(row))
            continue;
        m_items[row] = items.at(row);
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {ItemRole});
    }
    if (count() != countBefore)
        Q_EMIT countChanged();
}

} // namespace couchwave
