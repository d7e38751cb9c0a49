#pragma once

#include "core/preferences_store.h"
#include "core/record.h"

#include <QList>
#include <QLoggingCategory>
#include <QStringList>

namespace couchwave {

// A list of records stored as one JSON text each under one preference key, as the paired
// devices and the history are. A text this build cannot decode (a newer version's action,
// a damaged entry) is skipped with a warning but kept: its raw text is written back after
// the decoded records, so no pairing or history entry is lost to a version change.
template<Record R>
struct StoredRecords
{
    QList<R> records;
    QStringList undecodable;
};

// A key that is absent or holds another type than a list of texts reads as empty (the
// latter with a warning; the next write replaces it).
template<Record R>
StoredRecords<R> readStoredRecords(const PreferencesStore& store, const QString& key,
    const QLoggingCategory& log)
{
    StoredRecords<R> stored;
    std::optional<QStringList> texts;
    try {
        texts = store.getStringList(key);
    } catch (const PreferencesError& e) {
        qCWarning(log).noquote() << e.what();
    }
    for (const QString& text : texts.value_or(QStringList())) {
        try {
            stored.records.append(fromJsonText<R>(text));
        } catch (const DecodeError& e) {
            qCWarning(log).noquote() << "Keeping a stored" << key << "entry that cannot be read:" << e.what();
            stored.undecodable.append(text);
        }
    }
    return stored;
}

template<Record R>
QStringList storedTexts(const QList<R>& records, const QStringList& undecodable)
{
    QStringList texts;
    texts.reserve(records.size() + undecodable.size());
    for (const R& record : records)
        texts.append(toJsonText(record));
    texts.append(undecodable);
    return texts;
}

} // namespace couchwave
