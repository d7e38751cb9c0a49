#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QAnyStringView>
#include <QVarLengthArray>

namespace couchwave {

// A compact JSON writer that keeps members in the order they are written.
// QJsonObject sorts its keys, so it cannot produce our records' declared order.
//
//   JsonWriter w;
//   w.beginObject().key(u"performed").boolean(true).endObject();
//   w.bytes();   // {"performed":true}
//
// The caller keeps the structure well-formed (a key before each member value, balanced
// begin/end); the writer only places commas and colons.
class JsonWriter
{
public:
    // Room for a small record from the start: growing a byte at a time costs more than the
    // record's whole encoding.
    JsonWriter() { m_out.reserve(256); }

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(QAnyStringView name);

    JsonWriter& string(QAnyStringView text);
    JsonWriter& integer(qint64 number);
    // A whole real keeps a ".0" so readers that tell integers from reals see a real;
    // NaN and infinities have no JSON form and are written as null.
    JsonWriter& real(double number);
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    // Any parsed JSON value (objects come out in QJsonObject's key order).
    JsonWriter& value(const QJsonValue& value);

    const QByteArray& bytes() const { return m_out; }
    QString text() const { return QString::fromUtf8(m_out); }

private:
    void beforeValue();

    QByteArray m_out;
    // One entry per open object or array: whether it already holds an element.
    QVarLengthArray<bool, 8> m_hasElement;
    bool m_afterKey = false;
};

// How backspace and form feed are escaped: JSON names them "\b" and "\f", and the
// preferences file has always spelled them "\u0008" and "\u000c".
enum class JsonControlEscapes { named, numeric };

// Appends `text` as a quoted JSON string, escaped as Qt's own JSON writer escapes it (but
// for `controls`).
void appendJsonString(QByteArray& out, QAnyStringView text, JsonControlEscapes controls = JsonControlEscapes::named);

// The shortest text that reads back as the same double, with ".0" kept on whole
// numbers ("1.0", "0.25", "1e+21").
QString realText(double number);

} // namespace couchwave
