#include "core/value_codec.h"

#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace couchwave::codec_detail {

namespace {

// Qt keeps a JSON number without fraction or exponent as an integer; read it exactly.
bool isJsonInteger(const QJsonValue& value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString jsonText(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    JsonWriter writer;
    writer.value(value);
    return writer.text();
}

std::optional<qint64> wholeNumber(double number, qint64 min, qint64 max)
{
    // Whole-making truncates toward zero; the bounds are checked on the double first so
    // that the conversion itself cannot overflow.
    if (!std::isfinite(number))
        return std::nullopt;
    const double whole = std::trunc(number);
    if (whole < static_cast<double>(min) || whole >= 9.223372036854775807e18)
        return std::nullopt;
    const auto result = static_cast<qint64>(whole);
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

} // namespace

QString valueText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : jsonText(value);
}

void fail(const char* expected, const QJsonValue& got)
{
    throw DecodeError(
        QStringLiteral("Expected %1, got %2").arg(QLatin1String(expected), jsonText(got)));
}

void failNoEnumValue(const QJsonValue& got)
{
    throw DecodeError(QStringLiteral("No enum value matches '") + valueText(got)
        + QStringLiteral("', did you use the correct mode or case-style or forgot to specify "
                         "a default value?"));
}

QString decodeText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail("a text", value);
    return valueText(value);
}

bool decodeBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString())
        return value.toString() == u"true";
    fail("a boolean", value);
}

qint64 decodeInteger(const QJsonValue& value, qint64 min, qint64 max)
{
    std::optional<qint64> result;
    if (isJsonInteger(value)) {
        const qint64 n = value.toInteger();
        if (n >= min && n <= max)
            result = n;
    } else if (value.isDouble()) {
        result = wholeNumber(value.toDouble(), min, max);
    } else if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (ok && n >= min && n <= max)
            result = n;
        else if (!ok) {
            const double d = value.toString().toDouble(&ok);
            if (ok)
                result = wholeNumber(d, min, max);
        }
    }
    if (!result)
        fail("an integer", value);
    return *result;
}

double decodeReal(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (ok)
            return d;
    }
    fail("a number", value);
}

QDateTime decodeTime(const QJsonValue& value)
{
    if (value.isString()) {
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (time.isValid())
            return time;
    } else if (value.isDouble()) {
        if (const auto ms = wholeNumber(value.toDouble(), std::numeric_limits<qint64>::min(),
                std::numeric_limits<qint64>::max()))
            return QDateTime::fromMSecsSinceEpoch(isJsonInteger(value) ? value.toInteger() : *ms,
                Qt::UTC);
    }
    fail("a time", value);
}

QString timeJson(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString timeText(const QDateTime& time)
{
    if (!time.isValid())
        return QStringLiteral("null");
    const QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return time.timeSpec() == Qt::UTC ? text + u'Z' : text;
}

} // namespace couchwave::codec_detail
