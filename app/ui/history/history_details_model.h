#pragma once

#include "ui/shell/navigator.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace couchwave {

class Notices;

// The details sheet of one history entry: its lines (status, time, device, URL) and the
// copy of a line to the clipboard. "Repeat" closes the sheet with the answer "repeat".
class HistoryDetailsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The history tab makes the details sheet's model.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantList lines READ lines CONSTANT)
public:
    static inline const QString kRepeat = QStringLiteral("repeat");

    // Each line: kind ("status", "time", "device", "url"), text, value (the raw text),
    // glyph, tooltip (the value where it differs from the text), error (a status that is
    // not performed). `notices` must outlive the model.
    HistoryDetailsModel(QString title, QVariantList lines, Notices& notices, QString copiedText,
        QObject* parent = nullptr);

    QString title() const { return m_title; }
    QVariantList lines() const { return m_lines; }

    // The sheet this model is shown in, so a copy can close it.
    void setRoute(RouteHandle route) { m_route = route; }

    // Puts the line's value (or its text) on the clipboard; then, while the sheet shows,
    // says so and closes it.
    Q_INVOKABLE void copyDetail(int index);

private:
    QString m_title;
    QVariantList m_lines;
    Notices& m_notices;
    QString m_copiedText;
    RouteHandle m_route;
};

} // namespace couchwave
