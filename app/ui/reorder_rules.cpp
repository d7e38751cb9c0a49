/*
 * Moves one list entry for a drag reorder, where the drop index counts slots in the list before
 * the entry is removed. It also makes the QML singleton.
 */
#include "ui/reorder_rules.h"

#include <algorithm>

namespace couchwave {

int reorderTarget(int oldIndex, int newIndex)
{
    // Moving down, the removal shifts later slots up by one: from 1 to 4 lands at index 3, while
    // from 4 to 1 stays at 1.
    return oldIndex < newIndex ? newIndex - 1 : newIndex;
}

QVariantList reorderedList(QVariantList items, int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= items.size())
        return items;
    const QVariant item = items.takeAt(oldIndex);
    items.insert(std::clamp(reorderTarget(oldIndex, newIndex), 0, int(items.size())), item);
    return items;
}

// The engine owns the instance it asked for.
ReorderRules* ReorderRules::create(QQmlEngine*, QJSEngine*)
{
    return new ReorderRules;
}

} // namespace couchwave
