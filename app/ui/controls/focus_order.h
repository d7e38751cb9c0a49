#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

namespace couchwave {

// Tab and screen readers go through siblings in their order as items; QML cannot change that
// order, so frames whose parts are made out of order (a dialog's buttons before its content)
// put them in place through this (`FocusOrder`).
class FocusOrder : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FocusOrder)
    QML_SINGLETON
public:
    using QObject::QObject;

    // Moves `item` right before or after its sibling `other`; nothing for items that are not
    // siblings.
    Q_INVOKABLE void placeBefore(QQuickItem* item, QQuickItem* other) const;
    Q_INVOKABLE void placeAfter(QQuickItem* item, QQuickItem* other) const;
    // Gives the focus to the first control under `scope` that Tab reaches, unless a control
    // under it has the focus already (one that its frame chose): a frame that opens takes the
    // focus itself, which a screen reader would read as nothing, one Tab before its content.
    Q_INVOKABLE void focusFirstControl(QQuickItem* scope) const;
};

} // namespace couchwave
