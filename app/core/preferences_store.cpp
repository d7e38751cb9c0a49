/*
 * Loads the preferences file into a typed map once, then serves typed reads from memory and turns
 * every write into an Edit that m_saves batches into save(). save() rebuilds the whole JSON object
 * from cached per-key members, hands the bytes to the writer thread and adopts the new values only
 * once the file was replaced, so reads never run ahead of the disk. The destructor marks the store
 * closed through the shared m_open flag, stops the writer and writes any unsaved edits itself.
 * After resetAll, every write throws.
 */
#include "core/preferences_store.h"

#include "core/json_writer.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace couchwave {

namespace {

// Wording for type-mismatch messages, e.g. "\"volume\" is a text, not an integer".
const char* typeName(PreferenceType type)
{
    switch (type) {
    case PreferenceType::Bool:
        return "a boolean";
    case PreferenceType::Int:
        return "an integer";
    case PreferenceType::Double:
        return "a real number";
    case PreferenceType::String:
        return "a text";
    case PreferenceType::StringList:
        return "a list of texts";
    }
    return "?";
}

// Relies on PreferenceType listing its values in the same order as PreferenceValue's alternatives
// (bool, qint64, double, QString, QStringList); reordering either one breaks every type check.
PreferenceType typeOfValue(const PreferenceValue& value)
{
    return static_cast<PreferenceType>(value.index());
}

PreferencesError readError(const QString& path, const QString& reason)
{
    return PreferencesError(PreferencesError::Kind::Read,
        QStringLiteral("Cannot read the preferences file %1: %2").arg(path, reason));
}

PreferencesError writeError(const QString& path, const QString& reason)
{
    return PreferencesError(PreferencesError::Kind::Write,
        QStringLiteral("Cannot write the preferences file %1: %2").arg(path, reason));
}

// Only the types the store keeps are accepted, so nothing in the file is silently
// retyped or dropped when it is written back.
std::optional<PreferenceValue> fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return PreferenceValue(json.toBool());
    case QJsonValue::Double: {
        // The parser keeps every whole number that fits 64 bits as an integer.
        const QCborValue number = QCborValue::fromJsonValue(json);
        if (number.isInteger())
            return PreferenceValue(number.toInteger());
        return PreferenceValue(number.toDouble());
    }
    case QJsonValue::String:
        return PreferenceValue(json.toString());
    case QJsonValue::Array: {
        QStringList list;
        for (const QJsonValue& element : json.toArray()) {
            // One non-text element, as in [1, "a"], rejects the whole value, and open() then
            // fails.
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        return PreferenceValue(list);
    }
    default:
        return std::nullopt;
    }
}

// Backspace and form feed are written as \u escapes, as the file has always had them.
QByteArray jsonString(const QString& text)
{
    QByteArray out;
    appendJsonString(out, text, JsonControlEscapes::numeric);
    return out;
}

// `known` gives the escaped form of list texts written before, `fresh` collects the forms
// of the texts written now (either may be absent).
QByteArray jsonValue(const PreferenceValue& value, const EncodedTexts* known, EncodedTexts* fresh)
{
    // Gives the JSON text of each alternative; `known` and `fresh` are used only for list entries.
    struct Visitor
    {
        const EncodedTexts* known;
        EncodedTexts* fresh;

        QByteArray operator()(bool b) const { return b ? "true" : "false"; }
        QByteArray operator()(qint64 n) const { return QByteArray::number(n); }
        QByteArray operator()(double d) const
        {
            QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
            // A real number must read back as a real number, never as an integer.
            if (!text.contains('.') && !text.contains('e') && !text.contains('E'))
                text += ".0";
            return text;
        }
        QByteArray operator()(const QString& s) const { return jsonString(s); }
        QByteArray operator()(const QStringList& list) const
        {
            // Allows each text a quarter extra for escapes plus 4 bytes for quotes and separator;
            // two 8-character texts give 2 + 2 × 14 = 30.
            qsizetype estimate = 2;
            for (const QString& text : list)
                estimate += text.size() + text.size() / 4 + 4;
            QByteArray out;
            out.reserve(estimate);
            out += '[';
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i > 0)
                    out += ", ";
                append(out, list.at(i));
            }
            out += ']';
            return out;
        }
        // A text shares its storage with the one it was copied from, and shared storage is
        // never changed in place; so the same storage means the same text.
        void append(QByteArray& out, const QString& text) const
        {
            // The key is the text's data pointer and length, matching how `known` was filled by an
            // earlier write.
            const EncodedTexts::key_type storage{text.constData(), text.size()};
            const auto it = known ? known->constFind(storage) : EncodedTexts::const_iterator();
            const QByteArray escaped = known && it != known->cend() ? it->second : jsonString(text);
            out += escaped;
            // The entry holds the QString itself, which keeps that storage alive, so its address
            // cannot be taken by another text while the entry exists.
            if (fresh)
                fresh->insert(storage, {text, escaped});
        }
    };
    return std::visit(Visitor{known, fresh}, value);
}

QByteArray memberOf(const QString& key, const PreferenceValue& value, const EncodedTexts* known = nullptr,
    EncodedTexts* fresh = nullptr)
{
    // A member reads like `  "volume": 7`; serialize() joins these lines.
    return "  " + jsonString(key) + ": " + jsonValue(value, known, fresh);
}

// One member per line, keys in sorted order, so the file is readable and diffs are small.
QByteArray serialize(const QMap<QString, QByteArray>& members)
{
    if (members.isEmpty())
        return "{}\n";
    // The 4 covers "{\n" and "}\n", and each member adds 2 for ",\n"; two 10-byte members reserve
    // 28.
    qsizetype size = 4;
    for (const QByteArray& member : members)
        size += member.size() + 2;
    QByteArray out;
    out.reserve(size);
    out += "{\n";
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        out += it.value();
        // The last member takes no comma, so the object stays valid JSON.
        out += std::next(it) == members.cend() ? "\n" : ",\n";
    }
    return out + "}\n";
}

} // namespace

PreferencesError::PreferencesError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/couchwave/preferences.json");
}

std::unique_ptr<PreferencesStore> PreferencesStore::open(const QString& filePath)
{
    QMap<QString, PreferenceValue> values;
    const QFileInfo info(filePath);
    // exists() follows links and is false for a dangling one; isSymLink() makes such a link fail
    // below as "not a regular file" instead of opening as an empty store.
    if (info.exists() || info.isSymLink()) {
        QFile file(filePath);
        if (!info.isFile())
            throw readError(filePath, QStringLiteral("not a regular file"));
        if (!file.open(QIODevice::ReadOnly))
            throw readError(filePath, file.errorString());
        const QByteArray bytes = file.readAll();
        // readAll() can return partial data on failure; checking here keeps truncated bytes from
        // being parsed.
        if (file.error() != QFileDevice::NoError)
            throw readError(filePath, file.errorString());

        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw readError(filePath,
                QStringLiteral("not valid JSON (%1 at offset %2)")
                    .arg(parseError.errorString())
                    .arg(parseError.offset));
        if (!doc.isObject())
            throw readError(filePath, QStringLiteral("not a JSON object"));
        const QJsonObject object = doc.object();
        // A single unsupported value fails the whole open, so no store is ever built from part of
        // the file.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            std::optional<PreferenceValue> value = fromJson(it.value());
            if (!value)
                throw readError(filePath,
                    QStringLiteral("the value of \"%1\" is of an unsupported type").arg(it.key()));
            values.insert(it.key(), std::move(*value));
        }
    }
    return std::unique_ptr<PreferencesStore>(new PreferencesStore(filePath, std::move(values)));
}

// m_writer is built from m_filePath, so m_filePath must stay declared before it. m_saves calls
// save() with each batch of queued edits.
PreferencesStore::PreferencesStore(QString filePath, Document values)
    : m_filePath(std::move(filePath))
    , m_values(std::move(values))
    , m_writer(std::make_unique<PreferencesWriter>(m_filePath))
    , m_saves([this](std::vector<Edit> edits) { return save(std::move(edits)); })
{
    // Encodes every member up front so the first save re-encodes only the keys it changes. m_texts
    // starts empty, so that first write escapes every list entry.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        m_encoded.insert(it.key(), memberOf(it.key(), it.value()));
}

PreferencesStore::~PreferencesStore()
{
    *m_open = false;
    const std::vector<Edit> unsaved = m_saves.unsaved();
    // Waits for the write in flight; its result would arrive on a loop that no longer runs,
    // so its edits are written again below with the queued ones.
    m_writer.reset();
    // Releases the report the in-flight save was waiting on; that save then finds m_open false.
    m_written.close();
    if (unsaved.empty())
        return;
    // Replays the edits in order, as save() does; a clearAll drops everything before it, so [set
    // a, clearAll, set b] leaves only b.
    QMap<QString, QByteArray> members = m_encoded;
    for (const Edit& edit : unsaved) {
        if (edit.clearAll)
            members.clear();
        else if (edit.value)
            members.insert(edit.key, memberOf(edit.key, *edit.value));
        else
            members.remove(edit.key);
    }
    // Written on this thread, because the writer is gone and the loop no longer runs.
    const PreferencesWriteResult result = PreferencesWriter::writeFile(m_filePath, serialize(members));
    // Their callers hear how this last write went.
    m_saves.settleUnsaved(result.ok() ? nullptr : std::make_exception_ptr(writeError(m_filePath, result.error)));
}

void PreferencesStore::requireType(const QString& key, PreferenceType type) const
{
    const std::optional<PreferenceType> actual = typeOf(key);
    // An absent key passes, and only a present key of another type throws. Unlike find(), the
    // error is of the Read kind and names the file.
    if (actual && *actual != type)
        throw readError(m_filePath,
            QStringLiteral("\"%1\" is %2, not %3")
                .arg(key, QLatin1String(typeName(*actual)), QLatin1String(typeName(type))));
}

int PreferencesStore::removeLeftoverTemporaries() const
{
    const QFileInfo info(m_filePath);
    // The names QSaveFile gives its temporary files: the file's name and six characters.
    const QRegularExpression temporary(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.fileName())));
    QDir folder = info.absoluteDir();
    int removed = 0;
    // Hidden is needed so names starting with a dot are listed. A file that cannot be removed is
    // not counted.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (temporary.match(name).hasMatch() && folder.remove(name))
            ++removed;
    }
    return removed;
}

std::optional<PreferenceType> PreferencesStore::typeOf(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return typeOfValue(it.value());
}

// An absent key gives nullptr. The returned pointer points into m_values and stays valid only
// until a save replaces m_values.
const PreferenceValue* PreferencesStore::find(const QString& key, PreferenceType wanted) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return nullptr;
    const PreferenceType actual = typeOfValue(it.value());
    if (actual != wanted)
        throw PreferencesError(PreferencesError::Kind::Type,
            QStringLiteral("Preference \"%1\" is %2, not %3")
                .arg(key, QLatin1String(typeName(actual)), QLatin1String(typeName(wanted))));
    return &it.value();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    const PreferenceValue* value = find(key, PreferenceType::Bool);
    return value ? std::optional(std::get<bool>(*value)) : std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    const PreferenceValue* value = find(key, PreferenceType::Int);
    return value ? std::optional(std::get<qint64>(*value)) : std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    // A stored whole number widens, so a stored 3 reads as 3.0.
    if (typeOf(key) == PreferenceType::Int)
        return double(std::get<qint64>(m_values.value(key)));
    const PreferenceValue* value = find(key, PreferenceType::Double);
    return value ? std::optional(std::get<double>(*value)) : std::nullopt;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    const PreferenceValue* value = find(key, PreferenceType::String);
    return value ? std::optional(std::get<QString>(*value)) : std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    const PreferenceValue* value = find(key, PreferenceType::StringList);
    return value ? std::optional(std::get<QStringList>(*value)) : std::nullopt;
}

QCoro::Task<void> PreferencesStore::setBool(QString key, bool value)
{
    return queue({std::move(key), value});
}

QCoro::Task<void> PreferencesStore::setInt(QString key, qint64 value)
{
    return queue({std::move(key), value});
}

QCoro::Task<void> PreferencesStore::setDouble(QString key, double value)
{
    if (!std::isfinite(value))
        throw PreferencesError(PreferencesError::Kind::Write,
            QStringLiteral("Preference \"%1\" cannot hold a non-finite number").arg(key));
    // 2^63 is exact as a double; whole values below it are kept as the file will give
    // them back.
    constexpr double kInt64Bound = 9223372036854775808.0;
    // 5.0 is queued as the integer 5, 5.5 stays a double, and 1e19 (at least 2^63) stays a double;
    // -2^63 itself fits and becomes an integer.
    auto saving = std::trunc(value) == value && value >= -kInt64Bound && value < kInt64Bound
        ? queue({std::move(key), qint64(value)})
        : queue({std::move(key), value});
    co_await saving;
}

QCoro::Task<void> PreferencesStore::setString(QString key, QString value)
{
    return queue({std::move(key), std::move(value)});
}

QCoro::Task<void> PreferencesStore::setStringList(QString key, QStringList value)
{
    return queue({std::move(key), std::move(value)});
}

QCoro::Task<void> PreferencesStore::remove(QString key)
{
    // A key that is absent from memory and has no pending edit needs no write. After a reset this
    // falls through, so queue() throws Refused instead of succeeding quietly.
    if (!m_resetDone && !m_values.contains(key) && !hasUnsavedEdit(key))
        return []() -> QCoro::Task<void> { co_return; }();
    return queue({std::move(key), std::nullopt});
}

QCoro::Task<void> PreferencesStore::setAll(std::vector<Change> changes)
{
    checkWritable();
    std::vector<Edit> edits;
    edits.reserve(changes.size());
    // Changes keep their order, so when a key appears twice, its last change wins in save().
    for (Change& change : changes)
        edits.push_back({std::move(change.first), std::move(change.second)});
    auto saving = m_saves.runAll(std::move(edits));
    co_await saving;
}

QCoro::Task<void> PreferencesStore::resetAll()
{
    checkWritable();
    // Set before the wipe is queued, so writes are refused even if this write fails.
    m_resetDone = true;
    // An empty key and no value; only clearAll matters.
    auto saving = m_saves.run({.clearAll = true});
    co_await saving;
}

void PreferencesStore::checkWritable() const
{
    if (m_resetDone)
        throw PreferencesError(PreferencesError::Kind::Refused,
            QStringLiteral("The preferences were reset; nothing is stored until the next start"));
}

bool PreferencesStore::hasUnsavedEdit(const QString& key) const
{
    const std::vector<Edit> unsaved = m_saves.unsaved();
    // A pending clearAll counts as an edit of every key.
    return std::any_of(unsaved.begin(), unsaved.end(),
        [&key](const Edit& edit) { return edit.clearAll || edit.key == key; });
}

QCoro::Task<void> PreferencesStore::queue(Edit edit)
{
    // Checked before queuing, so a refused change never joins a batch.
    checkWritable();
    auto saving = m_saves.run(std::move(edit));
    co_await saving;
}

// Runs on the loop: encodes the document with the batch's edits, hands the bytes to the
// writer and takes the edits into memory once the file holds them.
QCoro::Task<void> PreferencesStore::save(std::vector<Edit> edits)
{
    // Works on copies, so a failed write leaves m_values, m_encoded and m_texts as they were.
    Document values = m_values;
    QMap<QString, QByteArray> members = m_encoded;
    EncodedTexts texts;
    for (Edit& edit : edits) {
        if (edit.clearAll) {
            values.clear();
            members.clear();
        } else if (edit.value) {
            // Encoded before the move below, which empties edit.value. Entries found in m_texts
            // reuse their escaped form, and each entry written lands in `texts`.
            members.insert(edit.key, memberOf(edit.key, *edit.value, &m_texts, &texts));
            values.insert(edit.key, std::move(*edit.value));
        } else {
            values.remove(edit.key);
            members.remove(edit.key);
        }
    }
    PreferencesWriter* writer = m_writer.get();
    OneShot<PreferencesWriteResult> written;
    // The copy in m_written lets the destructor release this wait.
    m_written = written;
    // Connected before write() is called so the report cannot be missed. The connection is
    // single-shot, so each save hears only its own write, and it goes away with the writer.
    QObject::connect(
        writer, &PreferencesWriter::written, writer,
        [written](PreferencesWriteResult result) mutable { written.set(std::move(result)); },
        Qt::SingleShotConnection);
    writer->write(serialize(members));
    // Copied before suspending, because `this` may be destroyed while the write is in flight.
    const std::shared_ptr<bool> open = m_open;
    auto waiting = written.wait();
    const std::optional<PreferencesWriteResult> reported = co_await waiting;
    // The store went first and has written these edits itself.
    if (!*open)
        co_return;
    const PreferencesWriteResult& result = *reported;
    // The new file is in place even when only the folder's sync failed: memory follows it.
    if (result.replaced) {
        m_values = std::move(values);
        m_encoded = std::move(members);
        // m_texts keeps only this write's list entries, so list texts of keys untouched by this
        // batch are escaped anew next time.
        m_texts = std::move(texts);
    }
    // Runs after memory was updated, so a replaced file with a failed folder sync still throws
    // while memory matches the new file.
    if (!result.ok())
        throw writeError(m_filePath, result.error);
}

} // namespace couchwave
