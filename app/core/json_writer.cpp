#include "core/json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace couchwave {

namespace {

// UTF-8 text with JSON's escapes, a run of plain bytes at a time.
void appendEscapedUtf8(QByteArray& out, QByteArrayView utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char* run = utf8.begin();
    for (const char* c = utf8.begin(); c != utf8.end(); ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(run, c - run);
        run = c + 1;
        switch (u) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0xf]};
            out.append(escaped, sizeof(escaped));
        }
        }
    }
    out.append(run, utf8.end() - run);
}

// Whether every unit is printable ASCII that JSON takes as it is: such text (keys, most
// values) is copied across without a conversion.
template <typename Unit>
bool isPlainAscii(const Unit* units, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto u = static_cast<std::make_unsigned_t<Unit>>(units[i]);
        if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\')
            return false;
    }
    return true;
}

template <typename Unit>
bool appendPlainAscii(QByteArray& out, const Unit* units, qsizetype size)
{
    if (!isPlainAscii(units, size))
        return false;
    const qsizetype at = out.size();
    out.resize(at + size);
    std::transform(units, units + size, out.data() + at, [](Unit u) { return char(u); });
    return true;
}

void appendEscaped(QByteArray& out, QAnyStringView text)
{
    out.append('"');
    const bool plain = text.visit([&out](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return appendPlainAscii(out, view.utf16(), view.size());
        else
            return appendPlainAscii(out, view.data(), view.size());
    });
    // Anything else is decoded and encoded again, so that malformed input leaves as
    // replacement characters, never as invalid UTF-8.
    if (!plain)
        appendEscapedUtf8(out, text.toString().toUtf8());
    out.append('"');
}

} // namespace

QString realText(double number)
{
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(number) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElement.isEmpty()) {
        if (m_hasElement.last())
            m_out.append(',');
        m_hasElement.last() = true;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    m_hasElement.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_out.append('}');
    m_hasElement.removeLast();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
    m_hasElement.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out.append(']');
    m_hasElement.removeLast();
    return *this;
}

JsonWriter& JsonWriter::key(QAnyStringView name)
{
    beforeValue();
    appendEscaped(m_out, name);
    m_out.append(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(QAnyStringView text)
{
    beforeValue();
    appendEscaped(m_out, text);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 number)
{
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    m_out.append(digits, end - digits);
    return *this;
}

JsonWriter& JsonWriter::real(double number)
{
    if (!std::isfinite(number))
        return null();
    beforeValue();
    m_out.append(realText(number).toLatin1());
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out.append(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    m_out.append("null");
    return *this;
}

JsonWriter& JsonWriter::value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double: {
        // Qt keeps whole JSON numbers as integers internally; keep them whole on output.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return integer(v.toLongLong());
        return real(value.toDouble());
    }
    case QJsonValue::String:
        return string(value.toString());
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue& element : value.toArray())
            this->value(element);
        return endArray();
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            key(it.key()).value(it.value());
        return endObject();
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return null();
}

} // namespace couchwave
