// Checks the 21 language tables under assets/i18n against the texts whose wording is fixed,
// the keys that read exactly like another key of the same language, where each language puts
// the values of its notices, and English leftovers.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace couchwave {
namespace {

// The 21 translated languages; en.json is the source table and is read separately in
// NoEnglishLeftOverUnlessMeant. CoverEveryLanguage requires each data file to list exactly these
// tags.
const std::vector<std::string> kLanguageTags = {
    "ar", "cs", "de", "el", "es", "fi", "fr", "id", "it", "ja", "ko",
    "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zh-Hans", "zh-Hant",
};

// Single-word labels of the file browser, the permission groups and the network settings for
// which many languages use the very word English uses ("Audio", "Port", "Volume", "Name", ...).
const QSet<QString> kOwnWordKeys = {
    QStringLiteral("files.audio"),        QStringLiteral("files.videos"),
    QStringLiteral("files.sortDate"),     QStringLiteral("files.sortName"),
    QStringLiteral("files.sortType"),     QStringLiteral("networkSettings.port"),
    QStringLiteral("permissions.volume"), QStringLiteral("appearance.palette"),
};

QString sourcePath(const QString &relative)
{
    // COUCHWAVE_SOURCE_DIR is a compile-time string, so paths point into the source tree, not the
    // build tree.
    return QStringLiteral(COUCHWAVE_SOURCE_DIR "/") + relative;
}

QString tablePath(const std::string &tag)
{
    return sourcePath(QStringLiteral("assets/i18n/%1.json").arg(QString::fromStdString(tag)));
}

// A missing file gives nullopt silently. Malformed JSON or a non-object root also adds a gtest
// failure, so a broken file is reported even though callers only see nullopt.
std::optional<QJsonObject> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ADD_FAILURE() << path.toStdString() << ": " << error.errorString().toStdString();
        return std::nullopt;
    }
    return doc.object();
}

// A key path is "topic.name", a list item "topic.name[index]".
std::optional<QString> textAt(const QJsonObject &table, const QString &path)
{
    // Capture 1 is the topic, 2 the key and 3 an optional list index. For example,
    // "files.sortDate" has no index and "topic.name[2]" has index 2; deeper or otherwise shaped
    // paths give nullopt.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\w+)\.(\w+)(?:\[(\d+)\])?$)"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    // A missing topic or key yields an undefined value, which then fails the string or array
    // checks below and gives nullopt.
    const QJsonValue value = table.value(match.captured(1)).toObject().value(match.captured(2));
    if (match.hasCaptured(3)) {
        const QJsonArray items = value.toArray();
        const qsizetype index = match.captured(3).toInt();
        // The index must be below the item count: with three items, "[3]" gives nullopt, since the
        // valid indices are 0 to 2. A negative index cannot occur because the pattern allows only
        // digits.
        if (index >= items.size() || !items.at(index).isString())
            return std::nullopt;
        return items.at(index).toString();
    }
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Every text of a table with its key path, list items one by one.
std::vector<std::pair<QString, QString>> allTexts(const QJsonObject &table)
{
    std::vector<std::pair<QString, QString>> texts;
    for (auto topic = table.begin(); topic != table.end(); ++topic) {
        const QJsonObject keys = topic.value().toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            const QString path = topic.key() + u'.' + key.key();
            // Each list item gets its own "topic.key[i]" path, which textAt can then look up one
            // by one.
            if (key.value().isArray()) {
                const QJsonArray items = key.value().toArray();
                for (qsizetype i = 0; i < items.size(); ++i)
                    texts.emplace_back(QStringLiteral("%1[%2]").arg(path).arg(i), items.at(i).toString());
            } else {
                texts.emplace_back(path, key.value().toString());
            }
        }
    }
    return texts;
}

const QJsonObject &fixedTexts()
{
    // The file is read once per process. A missing file becomes an empty object, so the
    // per-language tests fail on their emptiness assertions instead of passing vacuously.
    static const QJsonObject data =
        readObject(sourcePath(QStringLiteral("tests/i18n/data/fixed_texts.json"))).value_or(QJsonObject{});
    return data;
}

const QJsonObject &sharedTexts()
{
    static const QJsonObject data =
        readObject(sourcePath(QStringLiteral("tests/i18n/data/shared_texts.json"))).value_or(QJsonObject{});
    return data;
}

const QJsonObject &valuePlaces()
{
    static const QJsonObject data =
        readObject(sourcePath(QStringLiteral("tests/i18n/data/value_places.json"))).value_or(QJsonObject{});
    return data;
}

// Where a value stands in a message: at the start when at most opening quotation marks precede
// it, at the end when at most closing ones follow it, else inside.
QString placeOf(const QString &text, const QString &value)
{
    // The quotation marks that may come before a value at the start; the closing set below holds
    // the matching ones allowed after it at the end.
    static const QString opening = QStringLiteral("\"\u201C\u300C\u00AB");
    static const QString closing = QStringLiteral("\"\u201D\u300D\u00BB");
    const QString slot = u'{' + value + u'}';
    // Only the first occurrence of the slot is placed.
    const qsizetype at = text.indexOf(slot);
    if (at < 0)
        return QStringLiteral("missing");
    const auto onlyOf = [](QStringView part, const QString &marks) {
        return std::all_of(part.begin(), part.end(), [&](QChar c) { return marks.contains(c); });
    };
    // An empty prefix passes all_of, so a slot at position 0 is "start". For value "name",
    // "«{name}» was removed" is start, "Removed {name}" is end, and "Removed {name}." is inside
    // because '.' is not a closing mark.
    if (onlyOf(QStringView(text).left(at), opening))
        return QStringLiteral("start");
    if (onlyOf(QStringView(text).mid(at + slot.size()), closing))
        return QStringLiteral("end");
    return QStringLiteral("inside");
}

class LocaleTable : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        tag_ = QString::fromStdString(GetParam());
        // A fatal assertion here stops the test body from running, so each test can rely on table_
        // being loaded.
        ASSERT_TRUE(QFile::exists(tablePath(GetParam()))) << "no table for " << GetParam();
        auto table = readObject(tablePath(GetParam()));
        ASSERT_TRUE(table.has_value());
        table_ = *table;
    }

    QString tag_;
    QJsonObject table_;
};

TEST_P(LocaleTable, FixedTextsMatchByteForByte)
{
    // Per language, fixed_texts.json maps key paths to exact expected texts. An empty entry is a
    // failure, because the data must cover every language.
    const QJsonObject fixed = fixedTexts().value(tag_).toObject();
    ASSERT_FALSE(fixed.isEmpty());
    for (auto it = fixed.begin(); it != fixed.end(); ++it) {
        const std::optional<QString> actual = textAt(table_, it.key());
        ASSERT_TRUE(actual.has_value()) << it.key().toStdString();
        // Both sides are compared as UTF-8 strings, so a mismatch prints both texts readably.
        EXPECT_EQ(actual->toUtf8().toStdString(), it.value().toString().toUtf8().toStdString())
            << it.key().toStdString();
    }
}

TEST_P(LocaleTable, SharedWordingsReadLikeTheLaterKey)
{
    // Each entry maps a key path to another key path of the same table whose text it must equal
    // exactly.
    const QJsonObject shared = sharedTexts().value(tag_).toObject();
    ASSERT_FALSE(shared.isEmpty());
    for (auto it = shared.begin(); it != shared.end(); ++it) {
        const std::optional<QString> text = textAt(table_, it.key());
        const std::optional<QString> later = textAt(table_, it.value().toString());
        ASSERT_TRUE(text && later) << it.key().toStdString();
        EXPECT_EQ(text->toStdString(), later->toStdString())
            << it.key().toStdString() << " vs " << it.value().toString().toStdString();
    }
}

TEST_P(LocaleTable, ValuesStandWhereTheLanguagePutsThem)
{
    // Each entry gives the value name and its expected place: start, end or inside. When the slot
    // is absent, placeOf returns "missing", which never equals an expected place.
    const QJsonObject places = valuePlaces().value(tag_).toObject();
    ASSERT_FALSE(places.isEmpty());
    for (auto it = places.begin(); it != places.end(); ++it) {
        const QJsonObject expected = it.value().toObject();
        const std::optional<QString> text = textAt(table_, it.key());
        ASSERT_TRUE(text.has_value()) << it.key().toStdString();
        EXPECT_EQ(placeOf(*text, expected.value(QStringLiteral("value")).toString()).toStdString(),
                  expected.value(QStringLiteral("place")).toString().toStdString())
            << it.key().toStdString() << ": " << text->toStdString();
    }
}

TEST_P(LocaleTable, NoEnglishLeftOverUnlessMeant)
{
    const std::optional<QJsonObject> english = readObject(sourcePath(QStringLiteral("assets/i18n/en.json")));
    ASSERT_TRUE(english.has_value());
    const QJsonObject fixed = fixedTexts().value(tag_).toObject();
    // Every English path must also exist in the language table.
    for (const auto &[path, englishText] : allTexts(*english)) {
        const std::optional<QString> text = textAt(table_, path);
        ASSERT_TRUE(text.has_value()) << path.toStdString();
        if (*text != englishText)
            continue;
        // Removing the index lets a list item match its key, so "topic.name[2]" is looked up as
        // "topic.name".
        const QString key = path.section(u'[', 0, 0);
        // Text identical to English passes only when it is a fixed text of this language or a key
        // in kOwnWordKeys.
        const bool meant = fixed.contains(path) || kOwnWordKeys.contains(key);
        EXPECT_TRUE(meant) << path.toStdString() << " is still English: " << text->toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LocaleTable, ::testing::ValuesIn(kLanguageTags),
                         [](const ::testing::TestParamInfo<std::string> &param) {
                             // gtest names cannot contain '-', so "zh-Hans" becomes "zh_Hans".
                             std::string name = param.param;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST(LocaleTableData, CoverEveryLanguage)
{
    QStringList expected;
    for (const std::string &tag : kLanguageTags)
        expected << QString::fromStdString(tag);
    QStringList fixed = fixedTexts().keys();
    QStringList shared = sharedTexts().keys();
    QStringList places = valuePlaces().keys();
    // Both sides are sorted so that only the set of tags is compared, not their order.
    expected.sort();
    fixed.sort();
    shared.sort();
    places.sort();
    EXPECT_EQ(fixed, expected);
    EXPECT_EQ(shared, expected);
    EXPECT_EQ(places, expected);
}

} // namespace
} // namespace couchwave
