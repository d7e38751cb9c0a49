/*
 * Parses a language's JSON table into a fixed vector with one entry per generated key, and serves
 * texts, placeholder messages and lists from it. fromJson walks every key in kTranslationKeys,
 * finds its value by dotted path and checks it against the key's kind. A value that fails the
 * check takes the fallback's entry with a warning, or is fatal when there is no fallback. Messages
 * are split ahead of time into literal pieces and value slots, so message() only concatenates.
 */
#include "i18n/translation_table.h"

#include "i18n/i18n_logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace couchwave {

namespace {

// Follows a dotted path such as "pairing.confirm" one object level at a time. Stepping through a
// non-object yields Undefined, which then fails every kind check.
QJsonValue valueAt(const QJsonObject& root, std::string_view path)
{
    QJsonValue value = root;
    const QStringList parts = QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())).split(u'.');
    for (const QString& part : parts) {
        if (!value.isObject())
            return QJsonValue::Undefined;
        value = value.toObject().value(part);
    }
    return value;
}

// A linear search for the placeholder name among the key's value names. It returns -1 when the
// name is not one of them.
int slotOf(const TranslationKeyInfo& info, QStringView name)
{
    for (std::size_t i = 0; i < info.valueCount; ++i) {
        if (name == QLatin1String(info.values[i].data(), static_cast<qsizetype>(info.values[i].size())))
            return static_cast<int>(i);
    }
    return -1;
}

// Splits a message into pieces; nothing unless every value of the key appears exactly once
// and every brace belongs to a placeholder.
template<typename Piece>
std::optional<QList<Piece>> splitMessage(const QString& text, const TranslationKeyInfo& info)
{
    QList<Piece> pieces;
    std::vector<int> seen(info.valueCount, 0);
    QString literal;
    // Example with values {device, name} (slots 0 and 1): "Pair {name} with {device}?" gives
    // literal "Pair ", slot 1, literal " with ", slot 0, literal "?".
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A closing brace met outside a placeholder rejects the message. Braces have no escape
        // form.
        if (text[i] == u'}')
            return std::nullopt;
        if (text[i] != u'{') {
            literal += text[i];
            continue;
        }
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0)
            return std::nullopt;
        const int slot = slotOf(info, QStringView(text).mid(i + 1, close - i - 1));
        // An unknown name, or a name used a second time, rejects the message, because message()
        // takes exactly one value per slot.
        if (slot < 0 || seen[static_cast<std::size_t>(slot)]++ != 0)
            return std::nullopt;
        if (!literal.isEmpty())
            pieces.append(Piece{std::exchange(literal, QString()), -1});
        pieces.append(Piece{QString(), slot});
        // Jumps to the closing brace; the loop's ++i then moves past it.
        i = close;
    }
    if (!literal.isEmpty())
        pieces.append(Piece{literal, -1});
    // A value that never appears also rejects the message, so every value the caller passes is
    // shown.
    for (const int count : seen) {
        if (count != 1)
            return std::nullopt;
    }
    return pieces;
}

} // namespace

std::shared_ptr<const TranslationTable> TranslationTable::fromJson(const QByteArray& json,
    const TranslationTable* fallback)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Only unparsable input or a non-object document throws here. Missing or wrong keys are
    // handled entry by entry below.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw TranslationError("not a translation table: " + error.errorString().toStdString());
    const QJsonObject root = document.object();

    auto table = std::make_shared<TranslationTable>();
    // Entries are indexed by key number, so entry(key) is a plain vector access.
    table->m_entries.resize(kTranslationKeyCount);
    for (std::size_t k = 0; k < kTranslationKeyCount; ++k) {
        const TranslationKeyInfo& info = kTranslationKeys[k];
        const QJsonValue value = valueAt(root, info.path);
        Entry& entry = table->m_entries[k];
        bool ok = false;
        switch (info.kind) {
        case TranslationKind::Text:
            ok = value.isString();
            // The text is stored even when the check fails. It is then overwritten by the
            // fallback, or the call throws.
            entry.text = value.toString();
            break;
        case TranslationKind::Message:
            if (value.isString()) {
                if (auto pieces = splitMessage<Piece>(value.toString(), info)) {
                    entry.pieces = std::move(*pieces);
                    ok = true;
                }
            }
            break;
        case TranslationKind::List:
            ok = value.isArray();
            for (const QJsonValue& item : value.toArray()) {
                // Every item must be a string. Once one item fails, ok stays false for the rest.
                ok = ok && item.isString();
                entry.items << item.toString();
            }
            // A list must have the fallback's length, because lists such as deviceTypes are
            // indexed by enum value.
            if (fallback && entry.items.size() != fallback->m_entries[k].items.size())
                ok = false;
            break;
        }
        if (ok)
            continue;
        const QString path = QString::fromLatin1(info.path.data(), static_cast<qsizetype>(info.path.size()));
        if (!fallback)
            throw TranslationError("translation table lacks a sound " + path.toStdString());
        qCWarning(lcTranslations) << "Translation table lacks a sound" << path << "- using English";
        // The whole English entry replaces whatever was partly parsed for this key.
        entry = fallback->m_entries[k];
    }
    return table;
}

const TranslationTable::Entry& TranslationTable::entry(TranslationKey key) const
{
    return m_entries[static_cast<std::size_t>(key)];
}

QString TranslationTable::text(TranslationKey key) const
{
    return entry(key).text;
}

QString TranslationTable::message(TranslationKey key, std::initializer_list<QString> values) const
{
    const Entry& e = entry(key);
    // Values are indexed directly by slot. The caller must pass as many values as the key has, in
    // kTranslationKeys order.
    const QString* args = values.begin();
    qsizetype size = 0;
    // The first pass sums the lengths, so the result is allocated only once.
    for (const Piece& piece : e.pieces)
        size += piece.slot < 0 ? piece.literal.size() : args[piece.slot].size();
    QString out;
    out.reserve(size);
    for (const Piece& piece : e.pieces)
        out += piece.slot < 0 ? piece.literal : args[piece.slot];
    return out;
}

QStringList TranslationTable::list(TranslationKey key) const
{
    QStringList copy = entry(key).items;
    // Forcing the detach means the returned list never shares storage with the table's entry.
    copy.detach();
    return copy;
}

} // namespace couchwave
