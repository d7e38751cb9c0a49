#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

// A list view reports a move with the target index counted before the item is removed;
// the owner is told the index the item ends up at.
int reorderTarget(int oldIndex, int newIndex);

class ReorderRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ReorderRules* create(QQmlEngine*, QJSEngine*);
    Q_INVOKABLE int target(int oldIndex, int newIndex) const { return reorderTarget(oldIndex, newIndex); }
};

} // namespace couchwave
