/*
 * Lets QML restack sibling items, which changes the order Tab and screen readers follow, and move
 * focus into a frame's first Tab stop unless one inside it already has focus.
 */
#include "ui/controls/focus_order.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace couchwave {
namespace {

bool siblings(const QQuickItem* a, const QQuickItem* b)
{
    // True only for two distinct non-null items that share a non-null parent.
    return a && b && a != b && a->parentItem() && a->parentItem() == b->parentItem();
}

// The first item under `item`, in the order Tab goes, that Tab stops at.
QQuickItem* firstTabStop(QQuickItem* item)
{
    // Depth first in stacking order: a hidden or disabled child's whole subtree is skipped, and a
    // Tab stop is returned without searching its children.
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab())
            return child;
        if (QQuickItem* found = firstTabStop(child))
            return found;
    }
    return nullptr;
}

} // namespace

void FocusOrder::focusFirstControl(QQuickItem* scope) const
{
    if (!scope || !scope->window())
        return;
    const QQuickItem* current = scope->window()->activeFocusItem();
    // Focus already on a Tab stop inside the scope, one the frame chose, is kept.
    if (current && current != scope && scope->isAncestorOf(current) && current->activeFocusOnTab())
        return;
    if (QQuickItem* first = firstTabStop(scope))
        first->forceActiveFocus(Qt::TabFocusReason);
}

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
