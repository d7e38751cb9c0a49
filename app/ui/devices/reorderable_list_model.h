#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace couchwave {

// The rows of a reorderable list, in the order the user gave them. A move is a row move
// (not a new list), so a view keeps the moved row's delegate, and with it the keyboard
// focus and a drag in progress, and only changes its place.
class ReorderableListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The member of a map item that names it across the owner's lists ("id"); empty when
    // items are compared whole.
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField NOTIFY keyFieldChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& field);
    int count() const { return int(m_items.size()); }

    Q_INVOKABLE QVariantList items() const { return m_items; }
    Q_INVOKABLE QVariant at(int row) const { return m_items.value(row); }

    // Takes the owner's list. Rows whose key is still listed keep their place in the views
    // and move to their new one; a row whose item changed is updated; the others are
    // removed or inserted. Passing the order the rows already show changes nothing.
    Q_INVOKABLE void setItems(const QVariantList& items);

    // Moves the row at `from` so that it stands at `to`. False, and nothing moves, when
    // either lies outside the list; moving a row onto its own place is done at once.
    Q_INVOKABLE bool move(int from, int to);

Q_SIGNALS:
    void keyFieldChanged();
    void countChanged();

private:
    QVariant keyOf(const QVariant& item) const;
    void moveRow(int from, int to);

    QVariantList m_items;
    QString m_keyField;
};

} // namespace couchwave
