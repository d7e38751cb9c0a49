#pragma once

#include "core/decode_error.h"
#include "core/enum_names.h"
#include "core/json_writer.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <concepts>
#include <limits>
#include <optional>
#include <set>

namespace couchwave {

// How one field type is read from JSON, written, shown in text form and hashed. Records
// (core/record.h) are built from these. A new field type specialises Codec<T> with the
// members its users need; a record that is never decoded needs no decode().
//
//   static T decode(const QJsonValue& v);     // v is never undefined; throws DecodeError
//   static void write(JsonWriter& w, const T& value);
//   static QString text(const T& value);
//   static size_t hash(const T& value, size_t seed);
template<typename T>
struct Codec;

// "none" is only admitted by std::optional fields.
template<typename T>
inline constexpr bool kAdmitsNone = false;
template<typename T>
inline constexpr bool kAdmitsNone<std::optional<T>> = true;

namespace codec_detail {

// A value as the failure messages quote it: texts as they are, anything else as JSON.
QString valueText(const QJsonValue& value);
[[noreturn]] void fail(const char* expected, const QJsonValue& got);
[[noreturn]] void failNoEnumValue(const QJsonValue& got);

QString decodeText(const QJsonValue& value);
bool decodeBool(const QJsonValue& value);
// A number made whole (truncated), or a text that parses as one; within [min, max].
qint64 decodeInteger(const QJsonValue& value, qint64 min, qint64 max);
double decodeReal(const QJsonValue& value);
QDateTime decodeTime(const QJsonValue& value);
// UTC ISO-8601 with milliseconds and "Z".
QString timeJson(const QDateTime& time);
QString timeText(const QDateTime& time);

inline size_t combine(size_t seed, size_t hash)
{
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Decodes one element of a container; null is only an element of optional type.
template<typename T>
T decodeElement(const QJsonValue& value)
{
    if constexpr (!kAdmitsNone<T>) {
        if (value.isNull() || value.isUndefined())
            fail("a value", value);
    }
    return Codec<T>::decode(value);
}

template<typename Container>
QString joinText(const Container& items, QChar open, QChar close)
{
    QString out(open);
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += Codec<std::remove_cvref_t<decltype(item)>>::text(item);
    }
    return out + close;
}

} // namespace codec_detail

template<>
struct Codec<QString>
{
    static QString decode(const QJsonValue& v) { return codec_detail::decodeText(v); }
    static void write(JsonWriter& w, const QString& value) { w.string(value); }
    static QString text(const QString& value) { return value; }
    static size_t hash(const QString& value, size_t seed) { return ::qHash(value, seed); }
};

template<>
struct Codec<bool>
{
    static bool decode(const QJsonValue& v) { return codec_detail::decodeBool(v); }
    static void write(JsonWriter& w, bool value) { w.boolean(value); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static size_t hash(bool value, size_t seed) { return ::qHash(value, seed); }
};

template<std::integral T>
    requires(!std::same_as<T, bool>)
struct Codec<T>
{
    static T decode(const QJsonValue& v)
    {
        return static_cast<T>(codec_detail::decodeInteger(v, std::numeric_limits<T>::min(),
            static_cast<qint64>(std::min<quint64>(std::numeric_limits<T>::max(),
                quint64(std::numeric_limits<qint64>::max())))));
    }
    static void write(JsonWriter& w, T value) { w.integer(static_cast<qint64>(value)); }
    static QString text(T value) { return QString::number(value); }
    static size_t hash(T value, size_t seed) { return ::qHash(value, seed); }
};

template<>
struct Codec<double>
{
    static double decode(const QJsonValue& v) { return codec_detail::decodeReal(v); }
    static void write(JsonWriter& w, double value) { w.real(value); }
    static QString text(double value) { return realText(value); }
    static size_t hash(double value, size_t seed) { return ::qHash(value, seed); }
};

template<>
struct Codec<QDateTime>
{
    static QDateTime decode(const QJsonValue& v) { return codec_detail::decodeTime(v); }
    static void write(JsonWriter& w, const QDateTime& value)
    {
        if (value.isValid())
            w.string(codec_detail::timeJson(value));
        else
            w.null();
    }
    static QString text(const QDateTime& value) { return codec_detail::timeText(value); }
    static size_t hash(const QDateTime& value, size_t seed) { return ::qHash(value, seed); }
};

template<NamedEnum E>
struct Codec<E>
{
    static E decode(const QJsonValue& v)
    {
        if (v.isString()) {
            if (const auto value = enumFromName<E>(v.toString()))
                return *value;
        }
        if constexpr (LenientEnum<E>)
            return EnumNames<E>::fallback;
        else
            codec_detail::failNoEnumValue(v);
    }
    static void write(JsonWriter& w, E value) { w.string(enumName(value)); }
    static QString text(E value) { return enumText(value); }
    static size_t hash(E value, size_t seed) { return ::qHash(enumIndex(value), seed); }
};

template<typename T>
struct Codec<std::optional<T>>
{
    static std::optional<T> decode(const QJsonValue& v)
    {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        return Codec<T>::decode(v);
    }
    static void write(JsonWriter& w, const std::optional<T>& value)
    {
        if (value)
            Codec<T>::write(w, *value);
        else
            w.null();
    }
    static QString text(const std::optional<T>& value)
    {
        return value ? Codec<T>::text(*value) : QStringLiteral("null");
    }
    static size_t hash(const std::optional<T>& value, size_t seed)
    {
        return value ? Codec<T>::hash(*value, codec_detail::combine(seed, 1)) : seed;
    }
};

// A list: a JSON array in order; text form "(a, b)".
template<typename T>
struct Codec<QList<T>>
{
    static QList<T> decode(const QJsonValue& v)
    {
        if (!v.isArray())
            codec_detail::fail("a list", v);
        const QJsonArray array = v.toArray();
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                out.append(codec_detail::decodeElement<T>(array.at(i)));
            } catch (const DecodeError& e) {
                throw e.within({}, QStringLiteral("[%1]").arg(i));
            }
        }
        return out;
    }
    static void write(JsonWriter& w, const QList<T>& value)
    {
        w.beginArray();
        for (const T& element : value)
            Codec<T>::write(w, element);
        w.endArray();
    }
    static QString text(const QList<T>& value) { return codec_detail::joinText(value, u'(', u')'); }
    static size_t hash(const QList<T>& value, size_t seed)
    {
        for (const T& element : value)
            seed = codec_detail::combine(seed, Codec<T>::hash(element, 0));
        return seed;
    }
};

// A set: a JSON array whose repeated elements collapse; kept sorted so that its JSON and
// text forms do not depend on insertion order. Text form "{a, b}".
template<typename T>
struct Codec<std::set<T>>
{
    static std::set<T> decode(const QJsonValue& v)
    {
        if (!v.isArray())
            codec_detail::fail("a list", v);
        const QJsonArray array = v.toArray();
        std::set<T> out;
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                out.insert(codec_detail::decodeElement<T>(array.at(i)));
            } catch (const DecodeError& e) {
                throw e.within({}, QStringLiteral("[%1]").arg(i));
            }
        }
        return out;
    }
    static void write(JsonWriter& w, const std::set<T>& value)
    {
        w.beginArray();
        for (const T& element : value)
            Codec<T>::write(w, element);
        w.endArray();
    }
    static QString text(const std::set<T>& value) { return codec_detail::joinText(value, u'{', u'}'); }
    static size_t hash(const std::set<T>& value, size_t seed)
    {
        for (const T& element : value)
            seed = codec_detail::combine(seed, Codec<T>::hash(element, 0));
        return seed;
    }
};

// A map with text keys: a JSON object; text form "{k: v, ...}".
template<typename T>
struct Codec<QMap<QString, T>>
{
    static QMap<QString, T> decode(const QJsonValue& v)
    {
        if (!v.isObject())
            codec_detail::fail("an object", v);
        const QJsonObject object = v.toObject();
        QMap<QString, T> out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            try {
                out.insert(it.key(), codec_detail::decodeElement<T>(it.value()));
            } catch (const DecodeError& e) {
                throw e.within({}, QStringLiteral("[%1]").arg(it.key()));
            }
        }
        return out;
    }
    static void write(JsonWriter& w, const QMap<QString, T>& value)
    {
        w.beginObject();
        for (auto it = value.begin(); it != value.end(); ++it) {
            w.key(it.key());
            Codec<T>::write(w, it.value());
        }
        w.endObject();
    }
    static QString text(const QMap<QString, T>& value)
    {
        QString out(u'{');
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += QStringLiteral(", ");
            out += it.key() + QStringLiteral(": ") + Codec<T>::text(it.value());
        }
        return out + u'}';
    }
    static size_t hash(const QMap<QString, T>& value, size_t seed)
    {
        for (auto it = value.begin(); it != value.end(); ++it)
            seed = codec_detail::combine(
                seed, Codec<T>::hash(it.value(), ::qHash(it.key(), 0)));
        return seed;
    }
};

} // namespace couchwave
