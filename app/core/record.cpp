/*
 * Holds the record templates' out-of-line helpers: the error for a missing required field, parsing
 * text into exactly one JSON object, and reparsing encoded bytes into a QJsonObject.
 */
#include "core/record.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace couchwave {

namespace record_detail {

void failMissing(const QString& record, const char* field)
{
    const QString name = QLatin1String(field);
    // For the field localIps, the message is "Parameter localIps is missing.", and the error
    // carries the record and field names.
    throw DecodeError(QStringLiteral("Parameter ") + name + QStringLiteral(" is missing."),
        record, name);
}

QJsonObject parseObject(const QByteArray& text, const QString& record)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // The parser's own wording follows the prefix, e.g. "Invalid JSON: unterminated object".
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("Invalid JSON: ") + error.errorString(), record);
    if (!document.isObject())
        throw DecodeError(QStringLiteral("%1 must be a JSON object").arg(record), record);
    return document.object();
}

} // namespace record_detail

QJsonObject parsedObject(const QByteArray& json)
{
    // Does no error check; input that is not a JSON object yields an empty QJsonObject.
    return QJsonDocument::fromJson(json).object();
}

} // namespace couchwave
