#pragma once

#include "core/coalesced_saves.h"
#include "core/one_shot.h"
#include "core/preferences_writer.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace couchwave {

// Every failure of the preferences store: a file that cannot be read or parsed, a typed
// read of a value of another type, a write that did not reach the disk, a write after a
// reset. The text says what failed and, for file failures, names the file.
class PreferencesError : public std::runtime_error
{
public:
    enum class Kind { Read, Type, Write, Refused };

    PreferencesError(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The JSON types a preference keeps. JSON has one number type: a whole number within
// 64 bits is an Int, any other number a Double (a real written as 2.0 reads back as 2).
enum class PreferenceType { Bool, Int, Double, String, StringList };

using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

// The escaped JSON form of list texts, by the storage of the text (its data and size).
using EncodedTexts = QHash<std::pair<const void*, qsizetype>, std::pair<QString, QByteArray>>;

// This device's key-value preferences: one JSON object in one file, kept in memory and
// rewritten whole, atomically and durably, on every change. The file holds the private key
// and the pair ids, so its folder is created 0700 and the file written 0600.
//
// Writes are tasks that throw PreferencesError when the file could not be replaced; they
// complete once the file holding the change is synced, with that write's own result. The
// loop encodes the document and a writer thread writes it, so the loop never waits for
// the disk; changes made while a write is in flight go out together in the next one. A
// value reads as changed once its write has completed, so memory always matches the file:
// a failed write leaves the store as it was. Tasks queue their change when called, in
// call order.
class PreferencesStore
{
public:
    // couchwave/preferences.json under the user's configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config).
    static QString defaultFilePath();

    // Reads the file; a missing file is an empty store. A file that exists but cannot be
    // read, is not a JSON object or holds a value of an unsupported type throws
    // PreferencesError naming the file, and the file is left as it is.
    static std::unique_ptr<PreferencesStore> open(const QString& filePath = defaultFilePath());

    // Writes what is still unsaved before it goes (at exit the loop no longer runs).
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    std::optional<PreferenceType> typeOf(const QString& key) const;
    // Throws a read error naming the file and the key when the key holds another type: for
    // values that must never be taken as absent and replaced.
    void requireType(const QString& key, PreferenceType type) const;

    // Removes the temporary files an interrupted write left beside the file (each a full
    // copy of the store); returns how many. Only for the one running instance, whose own
    // writes are not under way.
    int removeLeftoverTemporaries() const;

    // Absent gives none; a value stored under another type throws PreferencesError.
    // getDouble also reads a whole number; getInt never reads a fractional one.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> setInt(QString key, qint64 value);
    // Non-finite numbers have no JSON form and are refused. A whole value is kept as an
    // Int, as it will read back from the file.
    QCoro::Task<void> setDouble(QString key, double value);
    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    // Removing an absent key writes nothing and succeeds.
    QCoro::Task<void> remove(QString key);
    // Sets each key to its value, or removes it for none, in one write: the file holds
    // every one of the changes or, when the write fails, none of them.
    using Change = std::pair<QString, std::optional<PreferenceValue>>;
    QCoro::Task<void> setAll(std::vector<Change> changes);

    // Removes every key and then refuses every further write until the process ends, so
    // state still held in memory cannot write the old data back. The store refuses
    // writes from the moment of the call, even when the wipe itself fails.
    QCoro::Task<void> resetAll();

private:
    // One change of the document: a key set or removed, or every key removed.
    struct Edit
    {
        QString key;
        std::optional<PreferenceValue> value;
        bool clearAll = false;
    };
    using Document = QMap<QString, PreferenceValue>;

    PreferencesStore(QString filePath, Document values);

    const PreferenceValue* find(const QString& key, PreferenceType wanted) const;
    QCoro::Task<void> queue(Edit edit);
    QCoro::Task<void> save(std::vector<Edit> edits);
    bool hasUnsavedEdit(const QString& key) const;
    void checkWritable() const;

    QString m_filePath;
    Document m_values;
    // Each key's encoded member, kept with the values so a write encodes only what changed.
    QMap<QString, QByteArray> m_encoded;
    // The list texts of the last write, so the history written again with one new entry
    // escapes only that entry.
    EncodedTexts m_texts;
    bool m_resetDone = false;
    std::unique_ptr<PreferencesWriter> m_writer;
    // The report of the write in flight; closed when the store goes first.
    OneShot<PreferencesWriteResult> m_written;
    // False once the store is gone, for the save that resumes after it.
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
    CoalescedSaves<Edit> m_saves;
};

} // namespace couchwave
