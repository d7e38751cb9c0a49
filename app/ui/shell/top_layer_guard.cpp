#include "ui/shell/top_layer_guard.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace couchwave {
namespace {

// The popup item (a child of the window's overlay) that `item` lies in, or null.
const QQuickItem* popupItemOf(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i && i->parentItem(); i = i->parentItem()) {
        if (i->parentItem()->inherits("QQuickOverlay"))
            return i;
    }
    return nullptr;
}

// The item that has the focus, or that takes it once the window is active again: a window in
// the background keeps its focus only in its focus scopes.
const QQuickItem* focusHolder(const QQuickWindow* window)
{
    const QQuickItem* item = window->activeFocusItem();
    if (item)
        return item;
    for (item = window->contentItem(); item && item->isFocusScope() && item->scopedFocusItem();)
        item = item->scopedFocusItem();
    return item;
}

bool answersKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool movesFocus(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down
        || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

bool TopLayerGuard::onTop(const QQuickItem* item)
{
    const QQuickItem* popup = popupItemOf(item);
    return popup && popup->z() >= kTopLayerZ;
}

bool TopLayerGuard::inOverlay(const QQuickItem* item)
{
    return popupItemOf(item) != nullptr;
}

void TopLayerGuard::arriving(QQuickWindow* window)
{
    if (!window)
        return;
    if (m_window != window) {
        release();
        m_window = window;
        m_watch = connect(window, &QQuickWindow::activeFocusItemChanged, this, &TopLayerGuard::focusMoved);
        window->installEventFilter(this);
    }
    const QQuickItem* focus = focusHolder(window);
    if (inOverlay(focus) && !onTop(focus))
        m_holding = true;
}

void TopLayerGuard::opened(QObject* routeItem)
{
    m_routes.emplace_back(routeItem);
    focusMoved();
}

void TopLayerGuard::closed(QObject* routeItem)
{
    m_routes.erase(std::remove_if(m_routes.begin(), m_routes.end(),
                       [routeItem](const QPointer<QObject>& r) { return !r || r == routeItem; }),
        m_routes.end());
    if (m_routes.empty())
        release();
}

void TopLayerGuard::release()
{
    if (m_window) {
        disconnect(m_watch);
        m_window->removeEventFilter(this);
    }
    m_window = nullptr;
    m_focus = nullptr;
    m_holding = false;
    m_dropped = 0;
}

void TopLayerGuard::focusMoved()
{
    if (!m_window || m_routes.empty())
        return;
    QQuickItem* focus = m_window->activeFocusItem();
    // A window that is not active keeps its focus item; null is a focus on its way.
    if (!focus)
        return;
    if (onTop(focus)) {
        m_focus = focus;
        return;
    }
    // Given back on the next pass: never from inside the change that took it.
    if (m_restoring)
        return;
    m_restoring = true;
    QTimer::singleShot(0, this, &TopLayerGuard::restore);
}

void TopLayerGuard::restore()
{
    m_restoring = false;
    if (!m_window || m_routes.empty() || onTop(m_window->activeFocusItem()))
        return;
    if (m_focus && m_focus->isVisible() && onTop(m_focus)) {
        m_focus->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing on top had it yet: the newest route takes it, as it does when it opens.
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (!*it)
            continue;
        if (auto* item = qobject_cast<QQuickItem*>(it->data()))
            item->forceActiveFocus(Qt::OtherFocusReason);
        else
            QMetaObject::invokeMethod(it->data(), "forceActiveFocus");
        return;
    }
}

bool TopLayerGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_dropped && key->isAutoRepeat() && key->key() == m_dropped)
            return true;
        if (m_holding && answersKey(key->key())) {
            m_holding = false;
            m_dropped = key->key();
            return true;
        }
        m_dropped = 0;
        if (movesFocus(key->key()))
            m_holding = false;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        m_holding = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace couchwave
