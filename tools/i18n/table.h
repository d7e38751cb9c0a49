#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace couchwave::i18n_tool {

enum class EntryKind { Text, Message, List };

// One key of a language table, flattened from its nested objects.
struct Entry
{
    QString path;             // "common.cancel"
    EntryKind kind = EntryKind::Text;
    QString text;             // text or message
    QStringList items;        // list
    QStringList placeholders; // message values in the order the text uses them
};

struct Table
{
    std::vector<Entry> entries; // in the file's key order, sorted within each object
    const Entry* find(const QString& path) const;
};

// Reads a table file. Problems are appended to `errors` as "<file>: <what>"; the result is
// empty when the file cannot be read or parsed at all.
std::optional<Table> readTable(const QString& file, QStringList& errors);

// The value names of `{name}` placeholders in the order they appear, or an error text when
// a brace does not open or close a placeholder.
std::optional<QStringList> parsePlaceholders(const QString& text, QString* error);

} // namespace couchwave::i18n_tool
