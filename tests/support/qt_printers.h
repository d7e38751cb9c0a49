/*
 * PrintTo overloads for three Qt types.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <ostream>

// Readable GoogleTest failure messages for Qt values (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Prints the type name beside the text, so equal text of different types differs.
inline void PrintTo(const QVariant& value, std::ostream* out)
{
    *out << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}

// HexArgb gives #AARRGGBB; invalid colours print as words.
inline void PrintTo(const QColor& color, std::ostream* out)
{
    *out << (color.isValid() ? color.name(QColor::HexArgb).toStdString() : std::string("invalid colour"));
}
