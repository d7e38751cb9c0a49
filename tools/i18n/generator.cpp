/*
 * Generates the C++ and QML accessor sources for translations from the English table.
 * generateAccessors reads the table, splits each key path into a topic and a name, sorts each
 * message's values and groups the keys by topic in table order. From that Model it renders four
 * files. The first holds the key enum and a metadata array. The second holds plain per-topic
 * accessor classes over a shared TranslationTable. The last two hold QObject wrappers that QML
 * binds to. Every file is written only when its content differs from what is on disk. Accessors of
 * all four files take message values in the same alphabetical order, so the generated pieces agree
 * with each other.
 */
#include "generator.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <map>

namespace couchwave::i18n_tool {

namespace {

// Names a key may not take as a C++ member (keywords, macros, QObject's own members); such a
// key keeps its name in the table and gets a trailing underscore in code.
const QSet<QString>& reservedNames()
{
    // Beyond the C++ keywords, the list holds Qt macros, QObject members, the signal name
    // "changed" and the generated members m_table and m_settings. A key named like any of these
    // would clash inside the generated classes, which derive from QObject or hold those members.
    static const QSet<QString> names = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
        "case", "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export",
        "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
        "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
        "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
        "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
        "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
        "while", "xor", "xor_eq", "linux", "unix", "signals", "slots", "emit", "foreach",
        "changed", "destroyed", "objectName", "objectNameChanged", "deleteLater", "parent",
        "children", "metaObject", "m_table", "m_settings"};
    return names;
}

QString memberName(const QString& name)
{
    return reservedNames().contains(name) ? name + u'_' : name;
}

QString className(const QString& topic)
{
    // For example, the topic "player" gives "PlayerTexts"; only the first letter is upper-cased.
    return topic.left(1).toUpper() + topic.mid(1) + QStringLiteral("Texts");
}

QString enumName(const QString& path)
{
    // For example, "player.title" becomes the enumerator "player_title".
    return QString(path).replace(u'.', u'_');
}

QString cppString(const QString& text)
{
    // Escapes backslash and double quote and turns a newline into "\n", so the text can sit inside
    // a C++ string literal or a one-line comment. Other characters are copied unchanged.
    QString out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

struct Key
{
    // Points into the English table, which must outlive the Model; generateAccessors keeps both
    // local to one call.
    const Entry* entry;
    QString topic;
    QString name;
    QStringList values; // alphabetical
};

struct Model
{
    std::vector<Key> keys;
    std::vector<QString> topics; // in table order
    std::map<QString, std::vector<const Key*>> byTopic;
    // Starts at 1, so the generated values array of kTranslationKeyInfo has at least one slot even
    // when no message takes a value.
    qsizetype maxValues = 1;
};

// Values listed in integers become qint64 parameters and all others const QString&. For example,
// values {count, name} with integers {count} give "qint64 count, const QString& name".
QString parameters(const Key& key, const QSet<QString>& integers)
{
    QStringList list;
    for (const QString& value : key.values) {
        list << (integers.contains(value) ? QStringLiteral("qint64 ") : QStringLiteral("const QString& "))
                + memberName(value);
    }
    return list.join(QStringLiteral(", "));
}

// Matches parameters(): with the same example it gives "QString::number(count), name". Integers
// are converted here, so the table only ever receives strings.
QString arguments(const Key& key, const QSet<QString>& integers)
{
    QStringList list;
    for (const QString& value : key.values) {
        list << (integers.contains(value) ? QStringLiteral("QString::number(%1)").arg(memberName(value))
                                          : memberName(value));
    }
    return list.join(QStringLiteral(", "));
}

QString returnType(const Key& key)
{
    // Text and Message both return a single QString; only List returns a QStringList.
    return key.entry->kind == EntryKind::List ? QStringLiteral("QStringList") : QStringLiteral("QString");
}

QString englishComment(const Key& key)
{
    if (key.entry->kind == EntryKind::List)
        return QStringLiteral("    // [\"%1\"]\n").arg(cppString(key.entry->items.join(QStringLiteral("\", \""))));
    return QStringLiteral("    // \"%1\"\n").arg(cppString(key.entry->text));
}

const QString kBanner = QStringLiteral("// Generated from assets/i18n/en.json by couchwave_i18n; edit the table, not this file.\n");

QString keysHeader(const Model& model)
{
    QString out = kBanner;
    out += QStringLiteral("#pragma once\n\n#include <array>\n#include <cstddef>\n#include <string_view>\n\n"
                          "namespace couchwave {\n\n"
                          "enum class TranslationKind { Text, Message, List };\n\n"
                          "enum class TranslationKey : int {\n");
    // Enumerators and rows of kTranslationKeys both follow model.keys. An enumerator's value is
    // therefore its row's index, and the two loops must keep the same order.
    for (const Key& key : model.keys)
        out += QStringLiteral("    %1,\n").arg(enumName(key.entry->path));
    out += QStringLiteral("};\n\n");
    out += QStringLiteral("inline constexpr std::size_t kTranslationKeyCount = %1;\n").arg(model.keys.size());
    out += QStringLiteral("inline constexpr std::size_t kMaxMessageValues = %1;\n\n").arg(model.maxValues);
    out += QStringLiteral(
        "struct TranslationKeyInfo\n{\n"
        "    std::string_view path;\n"
        "    TranslationKind kind;\n"
        "    std::size_t valueCount;\n"
        "    // A message's values in the order its accessor takes them: alphabetical by name.\n"
        "    std::array<std::string_view, kMaxMessageValues> values;\n"
        "};\n\n"
        "inline constexpr std::array<TranslationKeyInfo, kTranslationKeyCount> kTranslationKeys{{\n");
    // A Message's row lists its values in the sorted order of Key::values. This is the order the
    // generated accessors pass them in.
    for (const Key& key : model.keys) {
        const char* kind = key.entry->kind == EntryKind::List      ? "List"
                           : key.entry->kind == EntryKind::Message ? "Message"
                                                                   : "Text";
        QStringList values;
        for (const QString& value : key.values)
            values << u'"' + value + u'"';
        out += QStringLiteral("    {\"%1\", TranslationKind::%2, %3, {%4}},\n")
                   .arg(key.entry->path, QLatin1String(kind))
                   .arg(key.values.size())
                   .arg(values.join(QStringLiteral(", ")));
    }
    out += QStringLiteral("}};\n\n} // namespace couchwave\n");
    return out;
}

QString groupsHeader(const Model& model, const QSet<QString>& integers)
{
    QString out = kBanner;
    out += QStringLiteral("#pragma once\n\n#include \"i18n/translation_table.h\"\n\n"
                          "#include <QString>\n#include <QStringList>\n\n#include <memory>\n#include <utility>\n\n"
                          "namespace couchwave {\n\n");
    for (const QString& topic : model.topics) {
        const QString cls = className(topic);
        // Each topic class only holds a shared pointer to the language's table. Copies made by
        // TranslationGroups are cheap, and all of them read the same table.
        out += QStringLiteral("class %1\n{\npublic:\n"
                              "    explicit %1(std::shared_ptr<const TranslationTable> table)\n"
                              "        : m_table(std::move(table))\n    {\n    }\n\n")
                   .arg(cls);
        for (const Key* key : model.byTopic.at(topic)) {
            out += englishComment(*key);
            const QString id = QStringLiteral("TranslationKey::") + enumName(key->entry->path);
            QString body;
            switch (key->entry->kind) {
            case EntryKind::Text:
                body = QStringLiteral("m_table->text(%1)").arg(id);
                break;
            case EntryKind::Message:
                // The values go in braces in alphabetical order, matching the values row that
                // keysHeader wrote for this key.
                body = QStringLiteral("m_table->message(%1, {%2})").arg(id, arguments(*key, integers));
                break;
            case EntryKind::List:
                body = QStringLiteral("m_table->list(%1)").arg(id);
                break;
            }
            out += QStringLiteral("    %1 %2(%3) const { return %4; }\n")
                       .arg(returnType(*key), memberName(key->name), parameters(*key, integers), body);
        }
        out += QStringLiteral("\nprivate:\n    std::shared_ptr<const TranslationTable> m_table;\n};\n\n");
    }
    out += QStringLiteral("// The topics of a language's table; Translations adds the language.\n"
                          "class TranslationGroups\n{\npublic:\n");
    // Each topic accessor builds a fresh topic object over m_table instead of storing one. The
    // constructor is protected, so only a derived class can make a TranslationGroups.
    for (const QString& topic : model.topics)
        out += QStringLiteral("    %1 %2() const { return %1(m_table); }\n").arg(className(topic), memberName(topic));
    out += QStringLiteral("\nprotected:\n"
                          "    explicit TranslationGroups(std::shared_ptr<const TranslationTable> table)\n"
                          "        : m_table(std::move(table))\n    {\n    }\n\n"
                          "    std::shared_ptr<const TranslationTable> m_table;\n};\n\n"
                          "} // namespace couchwave\n");
    return out;
}

QString qmlHeader(const Model& model, const QSet<QString>& integers)
{
    QString out = kBanner;
    out += QStringLiteral("#pragma once\n\n#include <QObject>\n#include <QString>\n#include <QStringList>\n"
                          "#include <QtQml/qqmlregistration.h>\n\n"
                          "namespace couchwave {\n\nclass TranslationSettings;\n\n");
    for (const QString& topic : model.topics) {
        const QString cls = QStringLiteral("Qml") + className(topic);
        // Anonymous QML types, so tools know every text a topic holds.
        out += QStringLiteral("class %1 : public QObject\n{\n    Q_OBJECT\n    QML_ANONYMOUS\n").arg(cls);
        for (const Key* key : model.byTopic.at(topic)) {
            // Texts and lists become read-only properties that re-read on changed. Messages need
            // arguments, so they become only Q_INVOKABLE methods, added in the next loop.
            if (key->entry->kind != EntryKind::Message) {
                out += QStringLiteral("    Q_PROPERTY(%1 %2 READ %2 NOTIFY changed)\n")
                           .arg(returnType(*key), memberName(key->name));
            }
        }
        out += QStringLiteral("public:\n    %1(const TranslationSettings& settings, QObject* parent);\n\n").arg(cls);
        for (const Key* key : model.byTopic.at(topic)) {
            const bool message = key->entry->kind == EntryKind::Message;
            out += QStringLiteral("    %1%2 %3(%4) const;\n")
                       .arg(message ? QStringLiteral("Q_INVOKABLE ") : QString(), returnType(*key),
                           memberName(key->name), parameters(*key, integers));
        }
        out += QStringLiteral("\nQ_SIGNALS:\n    void changed();\n\nprivate:\n"
                              "    const TranslationSettings& m_settings;\n};\n\n");
    }
    out += QStringLiteral("// One property per topic; `changed` re-evaluates every binding that reads a text.\n"
                          "class QmlTranslationGroups : public QObject\n{\n    Q_OBJECT\n    QML_ANONYMOUS\n");
    for (const QString& topic : model.topics)
        out += QStringLiteral("    Q_PROPERTY(couchwave::Qml%1* %2 READ %2 NOTIFY changed)\n").arg(className(topic), memberName(topic));
    out += QStringLiteral("public:\n    explicit QmlTranslationGroups(const TranslationSettings& settings, QObject* parent = nullptr);\n\n");
    for (const QString& topic : model.topics)
        out += QStringLiteral("    Qml%1* %2() const;\n").arg(className(topic), memberName(topic));
    out += QStringLiteral("\nQ_SIGNALS:\n    void changed();\n\nprivate:\n");
    // Members use the raw topic with an m_ prefix. Unlike accessors, the prefix already keeps them
    // apart from reserved names.
    for (const QString& topic : model.topics)
        out += QStringLiteral("    Qml%1* m_%2;\n").arg(className(topic), topic);
    out += QStringLiteral("};\n\n} // namespace couchwave\n");
    return out;
}

QString qmlSource(const Model& model, const QSet<QString>& integers)
{
    QString out = kBanner;
    out += QStringLiteral("#include \"i18n/generated/qml_translation_groups.h\"\n\n"
                          "#include \"i18n/translation_settings.h\"\n\nnamespace couchwave {\n\n");
    for (const QString& topic : model.topics) {
        const QString cls = QStringLiteral("Qml") + className(topic);
        out += QStringLiteral("%1::%1(const TranslationSettings& settings, QObject* parent)\n"
                              "    : QObject(parent)\n    , m_settings(settings)\n{\n}\n\n")
                   .arg(cls);
        for (const Key* key : model.byTopic.at(topic)) {
            QStringList names;
            for (const QString& value : key->values)
                names << memberName(value);
            // Each QML accessor forwards to the translations current at the time of the call.
            // Integer values reach the plain accessor still as qint64, and that accessor converts
            // them.
            out += QStringLiteral("%1 %2::%3(%4) const\n{\n    return m_settings.currentTranslations().%5().%3(%6);\n}\n\n")
                       .arg(returnType(*key), cls, memberName(key->name), parameters(*key, integers),
                           memberName(topic), names.join(QStringLiteral(", ")));
        }
    }
    out += QStringLiteral("QmlTranslationGroups::QmlTranslationGroups(const TranslationSettings& settings, QObject* parent)\n"
                          "    : QObject(parent)\n");
    // Topic objects are created with this as their QObject parent, so they are destroyed with the
    // groups object.
    for (const QString& topic : model.topics)
        out += QStringLiteral("    , m_%1(new Qml%2(settings, this))\n").arg(topic, className(topic));
    out += QStringLiteral("{\n");
    // One changed emission on the groups object is forwarded to every topic object. That
    // re-evaluates every text binding, not just the topic properties.
    for (const QString& topic : model.topics)
        out += QStringLiteral("    connect(this, &QmlTranslationGroups::changed, m_%1, &Qml%2::changed);\n").arg(topic, className(topic));
    out += QStringLiteral("}\n\n");
    for (const QString& topic : model.topics)
        out += QStringLiteral("Qml%1* QmlTranslationGroups::%2() const\n{\n    return m_%3;\n}\n\n").arg(className(topic), memberName(topic), topic);
    out += QStringLiteral("} // namespace couchwave\n");
    return out;
}

bool writeIfChanged(const QString& file, const QString& content, QStringList& errors)
{
    const QByteArray bytes = content.toUtf8();
    QFile existing(file);
    // Equal bytes skip the write, so an unchanged file keeps its modification time. If the file
    // cannot be opened for reading, it is written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    QFile out(file);
    // A short write counts as a failure, just like a failed open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        errors << QStringLiteral("%1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

} // namespace

QStringList generateAccessors(const GeneratorOptions& options)
{
    QStringList errors;
    const std::optional<Table> english = readTable(options.englishFile, errors);
    // Any error from reading, even when a table was returned, stops generation before anything is
    // written.
    if (!english || !errors.isEmpty())
        return errors;
    const QSet<QString> integers(options.integerValues.begin(), options.integerValues.end());

    Model model;
    model.keys.reserve(english->entries.size());
    for (const Entry& entry : english->entries) {
        const QStringList parts = entry.path.split(u'.');
        // A path must have exactly two parts: "player.title" passes, while "title" and "a.b.c" are
        // reported. The loop goes on, so every bad key is reported in one run.
        if (parts.size() != 2) {
            errors << QStringLiteral("%1: %2: a key is a topic and a name").arg(options.englishFile, entry.path);
            continue;
        }
        Key key{&entry, parts[0], parts[1], entry.placeholders};
        std::sort(key.values.begin(), key.values.end());
        // removeDuplicates returns how many it dropped. Any value listed twice in an entry's
        // placeholders is reported, because the accessor cannot take the same parameter twice.
        if (key.values.removeDuplicates() != 0)
            errors << QStringLiteral("%1: %2: a value is used twice").arg(options.englishFile, entry.path);
        model.maxValues = std::max(model.maxValues, key.values.size());
        model.keys.push_back(std::move(key));
    }
    // All key errors are gathered before this return, so no file is written from a table with bad
    // keys.
    if (!errors.isEmpty())
        return errors;
    // Pointers into model.keys are taken only after the vector is complete, so no later push_back
    // can invalidate them. A topic enters topics when it is first seen, which keeps table order.
    for (const Key& key : model.keys) {
        if (!model.byTopic.count(key.topic))
            model.topics.push_back(key.topic);
        model.byTopic[key.topic].push_back(&key);
    }

    const QString dir = options.outputDirectory + QStringLiteral("/i18n/generated");
    // Without the folder none of the four files can be written, so only this error is returned.
    if (!QDir().mkpath(dir))
        return {QStringLiteral("%1: cannot create the folder").arg(dir)};
    // Each file is attempted even if an earlier one failed. Its failure is appended to errors, so
    // the caller sees all of them.
    writeIfChanged(dir + QStringLiteral("/translation_keys.h"), keysHeader(model), errors);
    writeIfChanged(dir + QStringLiteral("/translation_groups.h"), groupsHeader(model, integers), errors);
    writeIfChanged(dir + QStringLiteral("/qml_translation_groups.h"), qmlHeader(model, integers), errors);
    writeIfChanged(dir + QStringLiteral("/qml_translation_groups.cpp"), qmlSource(model, integers), errors);
    return errors;
}

} // namespace couchwave::i18n_tool
