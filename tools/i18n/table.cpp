#include "table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace couchwave::i18n_tool {

namespace {

void flatten(const QJsonObject& object, const QString& prefix, const QString& file, Table& table,
    QStringList& errors)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys are joined with dots, e.g. {"common":{"cancel":"Cancel"}} gives the path
        // "common.cancel"; top-level keys get no prefix.
        const QString path = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        const QJsonValue value = it.value();
        if (value.isObject()) {
            // A group adds no entry of its own; only its leaves do.
            flatten(value.toObject(), path, file, table, errors);
            continue;
        }
        Entry entry;
        entry.path = path;
        if (value.isString()) {
            entry.text = value.toString();
            QString error;
            const auto names = parsePlaceholders(entry.text, &error);
            if (!names) {
                errors << QStringLiteral("%1: %2: %3").arg(file, path, error);
                continue;
            }
            entry.placeholders = *names;
            // A string without placeholders is Text; "Hello {name}" becomes a Message whose
            // placeholders are ["name"].
            entry.kind = names->isEmpty() ? EntryKind::Text : EntryKind::Message;
        } else if (value.isArray()) {
            entry.kind = EntryKind::List;
            const QJsonArray array = value.toArray();
            for (const QJsonValue& item : array) {
                if (!item.isString()) {
                    errors << QStringLiteral("%1: %2: a list holds only texts").arg(file, path);
                    // Stops at the first item that is not a string, but the entry is still added
                    // below with the items read before it.
                    break;
                }
                entry.items << item.toString();
            }
        } else {
            // Numbers, booleans and null are reported and produce no entry.
            errors << QStringLiteral("%1: %2: not a text, a list or a group").arg(file, path);
            continue;
        }
        table.entries.push_back(std::move(entry));
    }
}

bool isNameChar(QChar c)
{
    // Placeholder names allow only lowercase ASCII letters, so "{Name}" or "{port2}" fails in
    // parsePlaceholders.
    return c >= u'a' && c <= u'z';
}

} // namespace

const Entry* Table::find(const QString& path) const
{
    // Linear search; the first entry with a matching path is returned.
    for (const Entry& entry : entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

std::optional<QStringList> parsePlaceholders(const QString& text, QString* error)
{
    QStringList names;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '}' seen here has no opening brace, because each placeholder's closing brace is
        // skipped by setting i to end below.
        if (text[i] == u'}') {
            *error = QStringLiteral("'}' outside a placeholder");
            return std::nullopt;
        }
        if (text[i] != u'{')
            continue;
        qsizetype end = i + 1;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        // Rejects "{}", a "{abc" that runs to the end of the text, and "{ab c}" where a non-letter
        // follows the name; literal braces have no escape.
        if (end == i + 1 || end >= text.size() || text[end] != u'}') {
            *error = QStringLiteral("'{' that does not start a {name} placeholder");
            return std::nullopt;
        }
        names << text.mid(i + 1, end - i - 1);
        // Moves to the closing brace so the loop's ++i continues after it; "{a} {b} {a}" yields
        // ["a", "b", "a"], with repeats kept.
        i = end;
    }
    return names;
}

std::optional<Table> readTable(const QString& file, QStringList& errors)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: %2").arg(file, in.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // A file starting with the UTF-8 byte order mark is refused without parsing.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        errors << QStringLiteral("%1: starts with a byte order mark").arg(file);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Valid JSON whose top level is an array or a scalar is refused here as well.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        errors << QStringLiteral("%1: not a JSON object (%2 at offset %3)")
                      .arg(file, parseError.errorString())
                      .arg(parseError.offset);
        return std::nullopt;
    }
    Table table;
    flatten(document.object(), QString(), file, table, errors);
    // Returned even when some leaves produced errors, so callers must check the error list as well
    // as the optional.
    return table;
}

} // namespace couchwave::i18n_tool
