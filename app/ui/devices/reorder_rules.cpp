#include "ui/devices/reorder_rules.h"

namespace couchwave {

int reorderTarget(int oldIndex, int newIndex)
{
    return oldIndex < newIndex ? newIndex - 1 : newIndex;
}

// The engine owns the instance it asked for.
ReorderRules* ReorderRules::create(QQmlEngine*, QJSEngine*)
{
    return new ReorderRules;
}

} // namespace couchwave
