#include "ui/shell/app_shortcuts.h"

#include "ui/shell/navigator.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoreApplication>

#include <algorithm>

namespace couchwave {
namespace {

// The window's overlay holds every open popup (and a modal one's dimmer).
QQuickItem* findOverlay(QQuickItem* item, int depth)
{
    if (!item || depth < 0)
        return nullptr;
    if (item->inherits("QQuickOverlay"))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findOverlay(child, depth - 1))
            return found;
    }
    return nullptr;
}

// A notice or a tooltip floats over the page but never takes a key, so Escape is not its.
// Their backgrounds (a popup item's children) say so with `passivePopup`.
bool isPassive(const QQuickItem* popupItem)
{
    const auto children = popupItem->childItems();
    return std::any_of(children.begin(), children.end(),
        [](const QQuickItem* child) { return child->property("passivePopup").toBool(); });
}

} // namespace

AppShortcuts::AppShortcuts(QQuickWindow& window, Navigator& navigator, std::function<void()> exit, QObject* parent)
    : QObject(parent)
    , m_window(&window)
    , m_navigator(navigator)
    , m_exit(std::move(exit))
{
    // Every window's keys, so that Control+Q also works in a dialog window of its own.
    QCoreApplication::instance()->installEventFilter(this);
}

AppShortcuts::~AppShortcuts()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool AppShortcuts::popupIsOpen() const
{
    if (!m_window)
        return false;
    // The overlay is a child of the window's root item, which is the window's contentItem.
    QQuickItem* overlay = findOverlay(m_window->contentItem(), 2);
    if (!overlay)
        return false;
    const auto children = overlay->childItems();
    return std::any_of(children.begin(), children.end(),
        [](const QQuickItem* item) { return item->isVisible() && !isPassive(item); });
}

bool AppShortcuts::popTopRoute()
{
    QObject* top = m_navigator.topRoute();
    if (!top || top->inherits("QQuickPopup") || popupIsOpen())
        return false;
    const QVariant canPop = top->property("canPop");
    if (canPop.isValid() && !canPop.toBool())
        return false;
    m_navigator.cancel(top);
    return true;
}

bool AppShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches its window first, then the window's items: the window's copy counts.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
        if (m_exit)
            m_exit();
        return true;
    }
    if (watched == m_window && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && popTopRoute())
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace couchwave
