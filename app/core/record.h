#pragma once

// Records: plain structs with a field list, from which JSON, hashing and the text form
// follow. To add one:
//
//   struct NetworkState
//   {
//       QStringList localIps;
//       bool initialized = false;
//
//       static constexpr std::string_view kRecordName = "NetworkState";
//       static constexpr auto fields()
//       {
//           return std::tuple{
//               required("localIps", &NetworkState::localIps),
//               required("initialized", &NetworkState::initialized),
//           };
//       }
//       bool operator==(const NetworkState&) const = default;
//   };
//
// List the fields in their declared (JSON and text) order. `required` fails decoding with
// "Parameter {name} is missing." when the member is absent or null, unless its type is
// std::optional (then it reads none). `withDefault` reads an absent or null member as the
// member initialiser's value, so defaults live in one place: the struct.
// `withDefault(name, &R::group, &Group::member)` lists a member of a sub-record under a key
// of the record itself.
//
// Then, for any record R:
//   fromJson<R>(object or value), fromJsonText<R>(QString), fromJsonBytes<R>(QByteArray)
//       decode, throwing DecodeError;
//   toJsonText(r), toJsonBytes(r), writeJson(writer, r), toJson(r)
//       encode every field in order, none as null (toJson's QJsonObject sorts keys: use
//       it to inspect, not to write);
//   toText(r)  "NetworkState(localIps: (10.0.0.2), initialized: true)";
//   qHash(r, seed)  agrees with ==, so records can be QHash/QSet keys. A record declared
//       outside namespace couchwave (a test's anonymous namespace) needs
//       `using couchwave::qHash;` beside it, since QHash finds it by argument lookup.
// Copying with changes is plain copy-and-assign. Field types are those with a Codec
// (core/value_codec.h): QString, bool, integers, double, QDateTime, named enums, records,
// std::optional, QList, std::set and QMap<QString, T> of these. Only the operations a record
// uses are instantiated, so a record that never travels as JSON needs no decodable fields.

#include "core/value_codec.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <ostream>
#include <string_view>
#include <tuple>

namespace couchwave {

enum class Presence { required, withDefault };

template<typename R, typename T>
struct FieldSpec
{
    const char* name;
    T R::*member;
    Presence presence;

    T& of(R& record) const { return record.*member; }
    const T& of(const R& record) const { return record.*member; }
};

// A field of a sub-record that is stored among the record's own keys, so grouping fields
// in a struct leaves the JSON as it was.
template<typename R, typename S, typename T>
struct FlatFieldSpec
{
    const char* name;
    S R::*group;
    T S::*member;
    Presence presence;

    T& of(R& record) const { return (record.*group).*member; }
    const T& of(const R& record) const { return (record.*group).*member; }
};

template<typename R, typename T>
constexpr FieldSpec<R, T> required(const char* name, T R::*member)
{
    return {name, member, Presence::required};
}

template<typename R, typename T>
constexpr FieldSpec<R, T> withDefault(const char* name, T R::*member)
{
    return {name, member, Presence::withDefault};
}

template<typename R, typename S, typename T>
constexpr FlatFieldSpec<R, S, T> withDefault(const char* name, S R::*group, T S::*member)
{
    return {name, group, member, Presence::withDefault};
}

template<typename R>
concept Record = requires {
    { R::kRecordName } -> std::convertible_to<std::string_view>;
    R::fields();
};

namespace record_detail {

template<Record R>
QString recordName()
{
    const std::string_view name = R::kRecordName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

template<Record R, typename F>
void forEachField(F&& visit)
{
    std::apply([&](const auto&... field) { (visit(field), ...); }, R::fields());
}

[[noreturn]] void failMissing(const QString& record, const char* field);
QJsonObject parseObject(const QByteArray& text, const QString& record);

} // namespace record_detail

template<Record R>
R fromJson(const QJsonObject& object)
{
    R record{};
    record_detail::forEachField<R>([&](const auto& field) {
        using T = std::remove_cvref_t<decltype(field.of(record))>;
        const QJsonValue value = object.value(QLatin1String(field.name));
        if (value.isUndefined() || value.isNull()) {
            if (field.presence == Presence::withDefault)
                return;
            if constexpr (kAdmitsNone<T>)
                field.of(record) = std::nullopt;
            else
                record_detail::failMissing(record_detail::recordName<R>(), field.name);
            return;
        }
        try {
            field.of(record) = Codec<T>::decode(value);
        } catch (const DecodeError& e) {
            throw e.within(record_detail::recordName<R>(), QLatin1String(field.name));
        }
    });
    return record;
}

template<Record R>
R fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw DecodeError(QStringLiteral("%1 must be a JSON object").arg(record_detail::recordName<R>()),
            record_detail::recordName<R>());
    return fromJson<R>(value.toObject());
}

// The text must be one JSON object.
template<Record R>
R fromJsonBytes(const QByteArray& text)
{
    return fromJson<R>(record_detail::parseObject(text, record_detail::recordName<R>()));
}

template<Record R>
R fromJsonText(const QString& text)
{
    return fromJsonBytes<R>(text.toUtf8());
}

template<Record R>
void writeJson(JsonWriter& writer, const R& record)
{
    writer.beginObject();
    record_detail::forEachField<R>([&](const auto& field) {
        using T = std::remove_cvref_t<decltype(field.of(record))>;
        writer.key(QLatin1String(field.name));
        Codec<T>::write(writer, field.of(record));
    });
    writer.endObject();
}

template<Record R>
QByteArray toJsonBytes(const R& record)
{
    JsonWriter writer;
    writeJson(writer, record);
    return writer.bytes();
}

template<Record R>
QString toJsonText(const R& record)
{
    return QString::fromUtf8(toJsonBytes(record));
}

QJsonObject parsedObject(const QByteArray& json);

template<Record R>
QJsonObject toJson(const R& record)
{
    return parsedObject(toJsonBytes(record));
}

template<Record R>
QString toText(const R& record)
{
    QString out = record_detail::recordName<R>() + u'(';
    bool first = true;
    record_detail::forEachField<R>([&](const auto& field) {
        using T = std::remove_cvref_t<decltype(field.of(record))>;
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(field.name) + QStringLiteral(": ") + Codec<T>::text(field.of(record));
    });
    return out + u')';
}

template<Record R>
size_t qHash(const R& record, size_t seed)
{
    record_detail::forEachField<R>([&](const auto& field) {
        using T = std::remove_cvref_t<decltype(field.of(record))>;
        seed = codec_detail::combine(seed, Codec<T>::hash(field.of(record), 0));
    });
    return seed;
}

// GoogleTest prints records by their text form.
template<Record R>
void PrintTo(const R& record, std::ostream* os)
{
    *os << toText(record).toStdString();
}

// A record nested in another record or in a container.
template<Record R>
struct Codec<R>
{
    static R decode(const QJsonValue& v)
    {
        if (!v.isObject())
            codec_detail::fail("an object", v);
        return fromJson<R>(v.toObject());
    }
    static void write(JsonWriter& w, const R& value) { writeJson(w, value); }
    static QString text(const R& value) { return toText(value); }
    static size_t hash(const R& value, size_t seed) { return qHash(value, seed); }
};

} // namespace couchwave
