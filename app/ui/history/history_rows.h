#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace couchwave {

// The visible entries of the history tab, one row each.
class HistoryRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The history tab makes its rows.")
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, GlyphRole, ResultRole, ResultLabelRole, SpokenResultRole,
        SelectedRole };

    struct Row
    {
        QString entryId;
        QString title;
        QString subtitle;
        QString glyph;
        // "performed", "ignored" or "failed".
        QString result;
        QString resultLabel;
        // What a screen reader hears of the result: the label, and a failure's reason.
        QString spokenResult;
        bool selected = false;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Tells the views only what changed: rows that came or went, and rows whose contents
    // changed, so that a new entry or a selection keeps the other delegates and the scroll
    // position. A list that changed nearly everywhere (another filter) is reset instead.
    void replace(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }

private:
    void updateChanged(std::vector<Row>& rows);
    void reset(std::vector<Row> rows);

    std::vector<Row> m_rows;
};

} // namespace couchwave
