/*
 * Builds compact JSON in a byte buffer by hand, so members come out in the order the caller writes
 * them. appendJsonString quotes text in one of two ways: printable ASCII is copied unit by unit,
 * and anything else is converted to UTF-8, measured, and escaped byte by byte into space reserved
 * once. JsonWriter keeps a stack with one "has an element" flag per open container, plus a
 * pending-key flag. beforeValue reads both to place commas, and every key and value method calls
 * it first. value() walks a parsed QJsonValue recursively through the same methods.
 */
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

// DEL and every byte from 0x80 up count as plain, so the bytes of multi-byte UTF-8 sequences pass
// through unchanged.
constexpr bool isPlainByte(unsigned char c)
{
    return c >= 0x20 && c != '"' && c != '\\';
}

// The letter that follows the backslash of a byte JSON escapes by letter, else 0.
template <JsonControlEscapes controls>
constexpr char escapeLetter(unsigned char c)
{
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\b': return controls == JsonControlEscapes::named ? 'b' : 0;
    case '\f': return controls == JsonControlEscapes::named ? 'f' : 0;
    default: return 0;
    }
}

template <JsonControlEscapes controls>
constexpr qsizetype escapedSize(unsigned char c)
{
    if (isPlainByte(c))
        return 1;
    return escapeLetter<controls>(c) ? 2 : 6;
}

// UTF-8 text with JSON's escapes: the bytes that need escaping are ASCII, and no byte of a
// multi-byte UTF-8 sequence is. Long texts full of quotes (the stored history) come through
// here on every write, so the escaped size is counted first and the bytes written in place.
template <JsonControlEscapes controls>
void appendEscapedUtf8(QByteArray& out, QByteArrayView utf8)
{
    // The first pass only counts, so the buffer is resized once rather than grown per byte.
    qsizetype size = 0;
    for (const char byte : utf8)
        size += escapedSize<controls>(static_cast<unsigned char>(byte));
    const qsizetype start = out.size();
    // The second loop must write exactly `size` bytes, so its branches have to agree with
    // escapedSize for every byte.
    out.resize(start + size);
    char* at = out.data() + start;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (isPlainByte(c)) {
            *at++ = byte;
            continue;
        }
        *at++ = '\\';
        if (const char letter = escapeLetter<controls>(c)) {
            *at++ = letter;
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        *at++ = 'u';
        *at++ = '0';
        *at++ = '0';
        *at++ = kHex[c >> 4];
        *at++ = kHex[c & 0xf];
    }
}

// Whether every unit is printable ASCII that JSON takes as it is: such text (keys, most
// values) is copied across without a conversion.
template <typename Unit>
bool isPlainAscii(const Unit* units, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        // Read as unsigned so that the comparisons against 0x20 and 0x80 mean the same for char
        // and char16_t units.
        const auto u = static_cast<std::make_unsigned_t<Unit>>(units[i]);
        if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\')
            return false;
    }
    return true;
}

template <typename Unit>
bool appendPlainAscii(QByteArray& out, const Unit* units, qsizetype size)
{
    // Nothing is appended unless the whole text is plain, so the caller can fall back without
    // undoing partial output.
    if (!isPlainAscii(units, size))
        return false;
    const qsizetype at = out.size();
    out.resize(at + size);
    // Narrowing each unit to char loses nothing, since every unit was just checked to be below
    // 0x80.
    std::transform(units, units + size, out.data() + at, [](Unit u) { return char(u); });
    return true;
}

} // namespace

void appendJsonString(QByteArray& out, QAnyStringView text, JsonControlEscapes controls)
{
    out.append('"');
    // QAnyStringView may hold UTF-16, Latin-1 or UTF-8. The visit picks the unit type: char16_t
    // for QStringView, char for the other two, where plain ASCII is the same bytes.
    const bool plain = text.visit([&out](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return appendPlainAscii(out, view.utf16(), view.size());
        else
            return appendPlainAscii(out, view.data(), view.size());
    });
    // Anything else is decoded and encoded again, so that malformed input leaves as
    // replacement characters, never as invalid UTF-8.
    if (!plain) {
        // Latin-1 and UTF-8 views are first turned into a QString by their own encoding, then
        // encoded to UTF-8.
        const QByteArray utf8 = text.visit([](auto view) {
            if constexpr (std::is_same_v<decltype(view), QStringView>)
                return view.toUtf8();
            else
                return view.toString().toUtf8();
        });
        // The runtime choice selects one of two instantiations, so escapeLetter's test on
        // `controls` is fixed at compile time.
        if (controls == JsonControlEscapes::named)
            appendEscapedUtf8<JsonControlEscapes::named>(out, utf8);
        else
            appendEscapedUtf8<JsonControlEscapes::numeric>(out, utf8);
    }
    out.append('"');
}

QString realText(double number)
{
    // The text is the shortest one that parses back to the same double. For example, 3 gives "3"
    // and becomes "3.0", 0.25 is left alone, and NaN or infinity is not finite and returns
    // unchanged.
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(number) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// The comma placement is traced for {"a":1,"b":2}. key a finds the flag false, sets it and writes
// no comma. Value 1 only clears m_afterKey. key b finds the flag true and writes a comma first. At
// top level the stack is empty and nothing is written.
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
    // No beforeValue here. removeLast needs an open container, so every end must match a begin.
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
    // Keys always use the default named control escapes.
    appendJsonString(m_out, name);
    m_out.append(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(QAnyStringView text)
{
    beforeValue();
    appendJsonString(m_out, text);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 number)
{
    beforeValue();
    // 24 characters hold the longest qint64 text, "-9223372036854775808" (20 characters), so
    // to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    m_out.append(digits, end - digits);
    return *this;
}

JsonWriter& JsonWriter::real(double number)
{
    // Returned before beforeValue, because null() calls beforeValue itself; the comma is placed
    // only once.
    if (!std::isfinite(number))
        return null();
    beforeValue();
    // Latin-1 suffices because realText yields only ASCII digits, sign, point and "e".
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
        // Members are visited in QJsonObject's sorted key order, not the order of the source text.
        for (auto it = object.begin(); it != object.end(); ++it)
            key(it.key()).value(it.value());
        return endObject();
    }
    // Null, Undefined and any type not listed above all fall through to null.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return null();
}

} // namespace couchwave
