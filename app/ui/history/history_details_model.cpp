/*
 * Serves one history entry's details sheet to QML and copies a line to the clipboard. copyDetail
 * takes the line's "value", or its "text" when that is missing or null, then shows the copied
 * notice and closes the sheet only while the handle from setRoute is open.
 */
#include "ui/history/history_details_model.h"

#include "ui/shell/notices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace couchwave {

HistoryDetailsModel::HistoryDetailsModel(QString title, QVariantList lines, Notices& notices, QString copiedText,
    QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_lines(std::move(lines))
    , m_notices(notices)
    , m_copiedText(std::move(copiedText))
{
}

void HistoryDetailsModel::copyDetail(int index)
{
    // An index outside the lines does nothing, not even a copy.
    if (index < 0 || index >= m_lines.size())
        return;
    const QVariantMap line = m_lines.at(index).toMap();
    const QVariant value = line.value(QStringLiteral("value"));
    QGuiApplication::clipboard()->setText(value.isValid() && !value.isNull() ? value.toString()
                                                                             : line.value(QStringLiteral("text")).toString());
    if (!m_route.isOpen())
        return;
    m_notices.show(m_copiedText);
    m_route.close();
}

} // namespace couchwave
