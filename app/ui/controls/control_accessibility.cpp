#include "ui/controls/control_accessibility.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>

namespace couchwave {
namespace {

const QLatin1String kControlClass("QQuickControl");
const QLatin1String kOverlayClass("QQuickOverlay");
const QLatin1String kPopupItemClass("QQuickPopupItem");
const QLatin1String kScrollBarClass("QQuickScrollBar");
// The QML property in which a control, or a popup for its frame, names the role it reads as.
const char* const kScreenReaderRole = "screenReaderRole";

bool inherits(const QObject* object, QLatin1String className)
{
    return object && object->inherits(className.data());
}

// The overlay of the item's window: the parent of every open popup's item.
const QQuickItem* overlayOf(const QQuickItem* item)
{
    const QQuickWindow* window = item->window();
    if (!window)
        return nullptr;
    const QQuickItem* root = window->contentItem();
    for (const QQuickItem* child : root->childItems()) {
        if (inherits(child, kOverlayClass))
            return child;
    }
    return nullptr;
}

// The popup item (a child of the overlay) that holds `item`, or none.
const QQuickItem* popupItemOf(const QQuickItem* item, const QQuickItem* overlay)
{
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->parentItem() == overlay)
            return inherits(at, kPopupItemClass) ? at : nullptr;
    }
    return nullptr;
}

bool isOpenModal(const QQuickItem* popupItem)
{
    // The popup item's QObject parent is its Popup.
    const QObject* popup = popupItem->parent();
    return popupItem->isVisible() && popup && popup->property("modal").toBool();
}

class ControlAccessible : public QAccessibleQuickItem
{
public:
    explicit ControlAccessible(QQuickItem* control)
        : QAccessibleQuickItem(control)
    {
        // A state change an assistive technology hears, as it hears a change of checked.
        QObject::connect(control, &QQuickItem::enabledChanged, control, [control] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(control, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QAccessible::Role role() const override
    {
        // Qt Quick 6.4 replaces the role a control's QML gives with its type's own once
        // accessibility is active (a delegate becomes a list item); a control that must read
        // otherwise (a tile that opens a dialog, a notice) names its role in this property.
        const QObject* owner = inherits(item(), kPopupItemClass) && item()->parent() ? item()->parent() : item();
        const QVariant spoken = owner->property(kScreenReaderRole);
        if (spoken.isValid())
            return QAccessible::Role(spoken.toInt());
        return QAccessibleQuickItem::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled())
            state.disabled = true;
        if (inherits(item(), kScrollBarClass)) {
            // A scroll bar over content that fits moves nothing: it is not listed.
            if (item()->property("size").toReal() >= 1.0)
                state.invisible = true;
            // Qt Quick calls every scroll bar focusable; ours are dragged, never reached by Tab.
            state.focusable = item()->activeFocusOnTab();
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleQuickItem::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty())
            return text;
        // A scroll view's bar, made by the style without a name, takes the view's.
        if (inherits(item(), kScrollBarClass) && item()->parentItem())
            return item()->parentItem()->property("name").toString();
        // A sheet (a popup's frame, whose QObject parent is the popup) is named after its title.
        if (inherits(item(), kPopupItemClass) && item()->parent())
            return item()->parent()->property("title").toString();
        return text;
    }

    QStringList actionNames() const override
    {
        return item()->isEnabled() ? QAccessibleQuickItem::actionNames() : QStringList();
    }

    void doAction(const QString& actionName) override
    {
        if (!item()->isEnabled() || isBehindModalPopup(item()))
            return;
        QAccessibleQuickItem::doAction(actionName);
    }
};

// A list or grid that screen readers can read: its rows in the order they are shown (top to
// bottom, then in the reading direction), not in the order they were made. A row inserted on
// top is made last, and Qt Quick would read it last. What is not a row (a scroll bar) follows.
class ItemViewAccessible : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessibleInterface* child(int index) const override
    {
        const QList<QQuickItem*> items = shownOrder();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* iface) const override
    {
        if (!iface)
            return -1;
        return int(shownOrder().indexOf(qobject_cast<QQuickItem*>(iface->object())));
    }

private:
    QList<QQuickItem*> shownOrder() const
    {
        const auto* content = item()->property("contentItem").value<QQuickItem*>();
        const bool rightToLeft = item()->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
        QList<QQuickItem*> rows;
        QList<QQuickItem*> others;
        for (QQuickItem* child : childItems())
            (content && content->isAncestorOf(child) ? rows : others).append(child);
        std::stable_sort(rows.begin(), rows.end(), [content, rightToLeft](const QQuickItem* a, const QQuickItem* b) {
            const QPointF pa = a->mapToItem(content, QPointF());
            const QPointF pb = b->mapToItem(content, QPointF());
            if (!qFuzzyCompare(pa.y() + 1, pb.y() + 1))
                return pa.y() < pb.y();
            return rightToLeft ? pa.x() > pb.x() : pa.x() < pb.x();
        });
        return rows + others;
    }
};

QAccessibleInterface* controlFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QQuickItemView")) {
        auto* view = qobject_cast<QQuickItem*>(object);
        if (view && QQuickItemPrivate::get(view)->isAccessible)
            return new ItemViewAccessible(view);
        return nullptr;
    }
    // Asked once for each class from the most derived up: QQuickControl comes before the
    // QQuickItem that Qt Quick's own factory answers for, and a popup's frame before the page
    // it derives from.
    if (className != kControlClass && className != kPopupItemClass)
        return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    // As Qt Quick's factory does: only an item that has its accessibility attached.
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new ControlAccessible(item);
}

} // namespace

bool isBehindModalPopup(const QQuickItem* item)
{
    const QQuickItem* overlay = overlayOf(item);
    if (!overlay)
        return false;
    // The popup items in the order they are drawn: later ones cover earlier ones.
    QList<QQuickItem*> popups = overlay->childItems();
    std::stable_sort(popups.begin(), popups.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    const auto topModal = std::find_if(popups.rbegin(), popups.rend(),
        [](const QQuickItem* p) { return inherits(p, kPopupItemClass) && isOpenModal(p); });
    if (topModal == popups.rend())
        return false;
    const QQuickItem* own = popupItemOf(item, overlay);
    if (!own)
        return true;
    // Inside the topmost modal popup, or in a popup drawn above it (a menu it opened).
    const auto ownAt = std::find(popups.begin(), popups.end(), own);
    return ownAt < topModal.base() - 1;
}

void installControlAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace couchwave
