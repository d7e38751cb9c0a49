/*
 * Checks each translated table against the English table and collects every violation as one line
 * of text, without stopping at the first. checkTables reads the English table and the shared allow
 * list all.txt. For each language file, checkFile adds that language's own allow list, reads the
 * file, runs checkEntry for each English key and then reports keys that only the translation has.
 * Allow-list entries name texts or list items that may equal the English, and each entry is
 * checked to name something that exists. All steps append to one errors list, so the caller sees
 * the problems of every file together.
 */
#include "checker.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace couchwave::i18n_tool {

namespace {

// Key paths (or "path[index]" for list items) whose text may equal the English one.
QSet<QString> readAllowList(const QString& file, QStringList& errors)
{
    QSet<QString> allowed;
    QFile in(file);
    // Allow lists are optional, so a missing file gives an empty set and no error. A file that
    // exists but cannot be opened is reported.
    if (!in.exists())
        return allowed;
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors << QStringLiteral("%1: %2").arg(file, in.errorString());
        return allowed;
    }
    while (!in.atEnd()) {
        QString line = QString::fromUtf8(in.readLine());
        // Everything from '#' on is a comment. For example, "  home.title  # same word" gives
        // "home.title". Blank lines are skipped, and a repeated entry collapses in the set.
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (!line.isEmpty())
            allowed.insert(line);
    }
    return allowed;
}

// An entry without a bracket must name a text or message key. "path[i]" must name a list key and
// an index inside it. For "a.b[2]", bracket is 3 and the index text is mid(4, 6-3-2 = 1) = "2".
// "a.b[]" and "a.b[x]" fail toInt, and "a.b[2]x" fails the closing-bracket check.
bool allowListNamesKey(const QString& entry, const Table& english)
{
    const qsizetype bracket = entry.indexOf(u'[');
    if (bracket < 0) {
        const Entry* key = english.find(entry);
        return key && key->kind != EntryKind::List;
    }
    const Entry* key = english.find(entry.left(bracket));
    if (!key || key->kind != EntryKind::List || !entry.endsWith(u']'))
        return false;
    bool ok = false;
    const int index = entry.mid(bracket + 1, entry.size() - bracket - 2).toInt(&ok);
    return ok && index >= 0 && index < key->items.size();
}

// The list is taken by value, so the caller's order is kept. It lets placeholders compare
// regardless of order, while a placeholder used twice still counts twice.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QString kindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Text:
        return QStringLiteral("text");
    case EntryKind::Message:
        return QStringLiteral("message");
    case EntryKind::List:
        return QStringLiteral("list");
    }
    return {};
}

void checkEntry(const QString& file, const Entry& en, const Entry& tr, const QSet<QString>& allowed,
    QStringList& errors)
{
    const auto fail = [&](const QString& what) {
        errors << QStringLiteral("%1: %2: %3").arg(file, en.path, what);
    };
    // Text and Message count as the same kind here. Only a list against a non-list is a mismatch,
    // and then the other checks cannot apply.
    const bool englishIsText = en.kind != EntryKind::List;
    const bool translationIsText = tr.kind != EntryKind::List;
    if (englishIsText != translationIsText) {
        fail(QStringLiteral("is a %1, English has a %2").arg(kindName(tr.kind), kindName(en.kind)));
        return;
    }
    if (en.kind == EntryKind::List) {
        if (tr.items.size() != en.items.size()) {
            fail(QStringLiteral("has %1 items, English has %2").arg(tr.items.size()).arg(en.items.size()));
            return;
        }
        for (qsizetype i = 0; i < en.items.size(); ++i) {
            // Each item is checked under its own path "key[i]", so an allow list can excuse one
            // item without excusing the whole list.
            const QString itemPath = QStringLiteral("%1[%2]").arg(en.path).arg(i);
            if (tr.items[i].isEmpty())
                fail(QStringLiteral("item %1 is empty").arg(i));
            else if (tr.items[i] == en.items[i] && !allowed.contains(itemPath))
                fail(QStringLiteral("item %1 is left in English (\"%2\")").arg(i).arg(en.items[i]));
        }
        return;
    }
    // Placeholders are compared before emptiness. An empty translation of a message with
    // placeholders therefore reports the placeholders, not "is empty".
    if (sorted(tr.placeholders) != sorted(en.placeholders)) {
        fail(QStringLiteral("placeholders {%1}, English has {%2}")
                 .arg(tr.placeholders.join(QStringLiteral("}, {")),
                     en.placeholders.join(QStringLiteral("}, {"))));
        return;
    }
    if (tr.text.isEmpty())
        fail(QStringLiteral("is empty"));
    else if (tr.text == en.text && !allowed.contains(en.path))
        fail(QStringLiteral("is left in English (\"%1\")").arg(en.text));
}

void checkFile(const QString& file, const Table& english, const CheckOptions& options,
    const QSet<QString>& allowedEverywhere, QStringList& errors)
{
    // completeBaseName drops only the last suffix: "de.json" gives "de" and "pt.BR.json" gives
    // "pt.BR".
    const QString tag = QFileInfo(file).completeBaseName();
    if (!options.knownTags.isEmpty() && !options.knownTags.contains(tag)) {
        errors << QStringLiteral("%1: \"%2\" is not the tag of a supported language").arg(file, tag);
        return;
    }
    // Each file gets its own copy, so one language's allow list never excuses texts of another
    // language.
    QSet<QString> allowed = allowedEverywhere;
    if (!options.allowListDirectory.isEmpty()) {
        const QString listFile = options.allowListDirectory + u'/' + tag + QStringLiteral(".txt");
        const QSet<QString> own = readAllowList(listFile, errors);
        for (const QString& entry : own) {
            if (!allowListNamesKey(entry, english))
                errors << QStringLiteral("%1: \"%2\" names no text of the English table").arg(listFile, entry);
        }
        allowed.unite(own);
    }

    const std::optional<Table> table = readTable(file, errors);
    if (!table)
        return;
    for (const Entry& en : english.entries) {
        const Entry* tr = table->find(en.path);
        if (!tr)
            errors << QStringLiteral("%1: %2: missing").arg(file, en.path);
        else
            checkEntry(file, en, *tr, allowed, errors);
    }
    // This second pass finds keys that only the translation has, which the pass over the English
    // keys cannot see.
    for (const Entry& tr : table->entries) {
        if (!english.find(tr.path))
            errors << QStringLiteral("%1: %2: not a key of the English table").arg(file, tr.path);
    }
}

} // namespace

QStringList checkTables(const CheckOptions& options)
{
    QStringList errors;
    const std::optional<Table> english = readTable(options.englishFile, errors);
    if (!english)
        return errors;

    QSet<QString> allowedEverywhere;
    if (!options.allowListDirectory.isEmpty()) {
        const QString listFile = options.allowListDirectory + QStringLiteral("/all.txt");
        allowedEverywhere = readAllowList(listFile, errors);
        for (const QString& entry : std::as_const(allowedEverywhere)) {
            if (!allowListNamesKey(entry, *english))
                errors << QStringLiteral("%1: \"%2\" names no text of the English table").arg(listFile, entry);
        }
    }
    for (const QString& file : options.languageFiles)
        checkFile(file, *english, options, allowedEverywhere, errors);
    return errors;
}

} // namespace couchwave::i18n_tool
