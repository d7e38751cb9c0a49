#pragma once

#include "i18n/generated/translation_keys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace couchwave {

class TranslationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The texts of one language, read once from its table file and never changed. Messages are
// kept as literal pieces and value slots, so a call only joins them.
class TranslationTable
{
public:
    // Reads a table file. A key the file lacks or gets wrong (the build's check keeps every
    // shipped table complete) takes the fallback's entry; without a fallback it is an error.
    // Throws TranslationError for a file that is not a table at all.
    static std::shared_ptr<const TranslationTable> fromJson(const QByteArray& json,
        const TranslationTable* fallback);

    QString text(TranslationKey key) const;
    // `values` in the order of kTranslationKeys[key].values (alphabetical by name), each
    // already in its text form.
    QString message(TranslationKey key, std::initializer_list<QString> values) const;
    // A new list on every call.
    QStringList list(TranslationKey key) const;

private:
    struct Piece
    {
        QString literal;
        int slot = -1; // index into the values, or -1 for a literal
    };
    struct Entry
    {
        QString text;
        QList<Piece> pieces;
        QStringList items;
    };

    const Entry& entry(TranslationKey key) const;

    std::vector<Entry> m_entries;
};

} // namespace couchwave
