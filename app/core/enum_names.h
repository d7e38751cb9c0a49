#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace couchwave {

// The name table of an enum: its own name and its values' names in index order. Names are
// the system's own texts (JSON, preferences, text forms), so an enumerator may be spelled
// differently in C++ where a name is a keyword. Specialise it next to the enum:
//
//   enum class Colour { red, green };
//   template<> struct EnumNames<Colour> {
//       static constexpr std::string_view type = "Colour";
//       static constexpr std::array<std::string_view, 2> values{"red", "green"};
//       // Optional: the value that an unknown name reads as, instead of failing.
//       static constexpr Colour fallback = Colour::red;
//   };
//
// Enumerators must be 0, 1, 2, ... in the table's order.
template<typename E>
struct EnumNames;

template<typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::type } -> std::convertible_to<std::string_view>;
    EnumNames<E>::values.size();
};

// Whether unknown names read as a fallback value rather than failing.
template<typename E>
concept LenientEnum = NamedEnum<E> && requires {
    { EnumNames<E>::fallback } -> std::convertible_to<E>;
};

template<NamedEnum E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

template<NamedEnum E>
constexpr std::size_t enumCount()
{
    return EnumNames<E>::values.size();
}

// Every value in index order.
template<NamedEnum E>
constexpr auto enumValues()
{
    std::array<E, enumCount<E>()> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<E>(i);
    return all;
}

template<NamedEnum E>
QString enumName(E value)
{
    const std::string_view name = EnumNames<E>::values.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The value whose name is exactly `name` (case matters, nothing is trimmed).
template<NamedEnum E>
std::optional<E> enumFromName(QStringView name)
{
    const auto& names = EnumNames<E>::values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// The text form: the enum's name, a point and the value's name ("DeviceType.mac").
template<NamedEnum E>
QString enumText(E value)
{
    const std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()))
        + u'.' + enumName(value);
}

} // namespace couchwave
