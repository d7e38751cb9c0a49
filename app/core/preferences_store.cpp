#include "core/preferences_store.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace couchwave {

namespace {

constexpr auto kFolderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kFilePermissions = QFile::ReadOwner | QFile::WriteOwner;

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

QByteArray jsonString(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            out += QStringView(text).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u != '"' && u != '\\' && u >= 0x20)
            continue;
        flushRun(i);
        runStart = i + 1;
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
        }
    }
    flushRun(text.size());
    out += '"';
    return out;
}

QByteArray jsonValue(const PreferenceValue& value)
{
    struct Visitor
    {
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
            QByteArray out = "[";
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i > 0)
                    out += ", ";
                out += jsonString(list.at(i));
            }
            return out + "]";
        }
    };
    return std::visit(Visitor{}, value);
}

// One member per line, keys in sorted order, so the file is readable and diffs are small.
QByteArray serialize(const QMap<QString, PreferenceValue>& values)
{
    if (values.isEmpty())
        return "{}\n";
    QByteArray out = "{\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        out += "  " + jsonString(it.key()) + ": " + jsonValue(it.value());
        out += std::next(it) == values.cend() ? "\n" : ",\n";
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
    if (info.exists() || info.isSymLink()) {
        QFile file(filePath);
        if (!info.isFile())
            throw readError(filePath, QStringLiteral("not a regular file"));
        if (!file.open(QIODevice::ReadOnly))
            throw readError(filePath, file.errorString());
        const QByteArray bytes = file.readAll();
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

PreferencesStore::PreferencesStore(QString filePath, QMap<QString, PreferenceValue> values)
    : m_filePath(std::move(filePath))
    , m_values(std::move(values))
{
}

std::optional<PreferenceType> PreferencesStore::typeOf(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return typeOfValue(it.value());
}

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
    commitValue(key, value);
    co_return;
}

QCoro::Task<void> PreferencesStore::setInt(QString key, qint64 value)
{
    commitValue(key, value);
    co_return;
}

QCoro::Task<void> PreferencesStore::setDouble(QString key, double value)
{
    if (!std::isfinite(value))
        throw PreferencesError(PreferencesError::Kind::Write,
            QStringLiteral("Preference \"%1\" cannot hold a non-finite number").arg(key));
    // 2^63 is exact as a double; whole values below it are kept as the file will give
    // them back.
    constexpr double kInt64Bound = 9223372036854775808.0;
    if (std::trunc(value) == value && value >= -kInt64Bound && value < kInt64Bound)
        commitValue(key, qint64(value));
    else
        commitValue(key, value);
    co_return;
}

QCoro::Task<void> PreferencesStore::setString(QString key, QString value)
{
    commitValue(key, std::move(value));
    co_return;
}

QCoro::Task<void> PreferencesStore::setStringList(QString key, QStringList value)
{
    commitValue(key, std::move(value));
    co_return;
}

QCoro::Task<void> PreferencesStore::remove(QString key)
{
    checkWritable();
    if (m_values.contains(key)) {
        QMap<QString, PreferenceValue> next = m_values;
        next.remove(key);
        writeFile(next);
        m_values = std::move(next);
    }
    co_return;
}

QCoro::Task<void> PreferencesStore::resetAll()
{
    checkWritable();
    m_resetDone = true;
    writeFile({});
    m_values.clear();
    co_return;
}

void PreferencesStore::checkWritable() const
{
    if (m_resetDone)
        throw PreferencesError(PreferencesError::Kind::Refused,
            QStringLiteral("The preferences were reset; nothing is stored until the next start"));
}

void PreferencesStore::commitValue(const QString& key, PreferenceValue value)
{
    checkWritable();
    QMap<QString, PreferenceValue> next = m_values;
    next.insert(key, std::move(value));
    writeFile(next);
    m_values = std::move(next);
}

void PreferencesStore::writeFile(const QMap<QString, PreferenceValue>& values) const
{
    const QFileInfo info(m_filePath);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        const QDir parent = QFileInfo(folder).absoluteDir();
        if (!QDir().mkpath(parent.absolutePath())
            || !parent.mkdir(QFileInfo(folder).fileName(), kFolderPermissions))
            throw writeError(m_filePath, QStringLiteral("cannot create the folder %1").arg(folder));
    }

    QSaveFile file(m_filePath);
    // Unbuffered, so a short write (a full disk, a size limit) shows in write()'s count;
    // a buffered QSaveFile commits a truncated file and reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeError(m_filePath, file.errorString());
    // Set on the temporary file before it replaces the old one, so the secrets are never
    // readable by others, not even for a moment.
    if (!file.setPermissions(kFilePermissions))
        throw writeError(m_filePath, file.errorString());
    const QByteArray bytes = serialize(values);
    if (file.write(bytes) != bytes.size())
        throw writeError(m_filePath, file.errorString());
    if (!file.commit())
        throw writeError(m_filePath, file.errorString());
}

} // namespace couchwave
