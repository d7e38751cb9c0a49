#include "ui/controls/focus_order.h"

#include <QQuickItem>

namespace couchwave {
namespace {

bool siblings(const QQuickItem* a, const QQuickItem* b)
{
    return a && b && a != b && a->parentItem() && a->parentItem() == b->parentItem();
}

} // namespace

void FocusOrder::placeBefore(QQuickItem* item, QQuickItem* other) const
{
    if (siblings(item, other))
        item->stackBefore(other);
}

void FocusOrder::placeAfter(QQuickItem* item, QQuickItem* other) const
{
    if (siblings(item, other))
        item->stackAfter(other);
}

} // namespace couchwave
