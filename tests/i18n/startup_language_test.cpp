// Start-up with no stored language: the system's language picks the table that the first
// screen reads, and every key of it answers with that table's own text.

#include "i18n/locale_parts.h"
#include "i18n/translation_settings.h"
#include "i18n/translations.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace couchwave {
namespace {

// One start-up scenario: the system language reported at start, the language expected on screen,
// and two of that table's texts.
struct StartupCase
{
    const char* systemLanguage;
    AppLocale shown;
    const char* languageName;      // the table's name of its own language
    const char* pairingFailedWith3; // pairing().failedWithError(3, "Office Mac")
};

// Lets gtest print a failing case by its system language instead of as raw bytes.
void PrintTo(const StartupCase& c, std::ostream* os)
{
    *os << c.systemLanguage;
}

// Reads the source JSON of a language, named by its tag, so the loaded table is compared with the
// asset itself. A file that will not open records a failure and yields an empty object.
QJsonObject shippedTable(AppLocale locale)
{
    QFile file(QStringLiteral(COUCHWAVE_SOURCE_DIR "/assets/i18n/%1.json").arg(localeTag(locale)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What a message of the table reads with each value given as "<name>".
QString filledIn(QString text, const TranslationKeyInfo& info)
{
    // Each placeholder such as {code} becomes <code>, the same form as the values passed to
    // message() below, so the expected text is built from the raw asset.
    for (std::size_t i = 0; i < info.valueCount; ++i) {
        const QString name = QString::fromUtf8(info.values[i].data(), qsizetype(info.values[i].size()));
        text.replace(u'{' + name + u'}', u'<' + name + u'>');
    }
    return text;
}

class StartupLanguage : public ::testing::TestWithParam<StartupCase>
{
};

TEST_P(StartupLanguage, FirstScreenSpeaksTheSystemLanguage)
{
    const StartupCase startup = GetParam();
    TranslationSettings settings(
        std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_BINARY_DIR "/share/couchwave/i18n")),
        [&] { return QStringList{QString::fromLatin1(startup.systemLanguage)}; });

    // With no stored choice, only the system language list decides, and the task ends once the
    // chosen part is loaded.
    test::runTask(settings.followSystemLocale());

    // ASSERT stops the test on a wrong language, since every later comparison would read the wrong
    // table.
    ASSERT_EQ(settings.currentLocale(), startup.shown);
    EXPECT_TRUE(settings.followsSystemLocale());
    EXPECT_TRUE(settings.isLoaded(startup.shown));

    const Translations shown = settings.currentTranslations();
    ASSERT_EQ(shown.locale(), startup.shown);
    EXPECT_EQ(shown.settings().languageName().toStdString(), startup.languageName);
    EXPECT_EQ(shown.pairing().failedWithError(3, QStringLiteral("Office Mac")).toStdString(),
        startup.pairingFailedWith3);

    const QJsonObject table = shippedTable(startup.shown);
    // The loop index doubles as the TranslationKey value, so kTranslationKeys must list the keys
    // in the enum's order.
    for (std::size_t i = 0; i < kTranslationKeyCount; ++i) {
        const TranslationKeyInfo& info = kTranslationKeys[i];
        const auto key = static_cast<TranslationKey>(i);
        const QString path = QString::fromUtf8(info.path.data(), qsizetype(info.path.size()));
        // A path such as pairing.failedWithError splits at its first dot into a section and a key;
        // only these two levels are read.
        const QJsonValue expected =
            table.value(path.section(u'.', 0, 0)).toObject().value(path.section(u'.', 1, 1));
        switch (info.kind) {
        case TranslationKind::Text:
            EXPECT_EQ(shown.table()->text(key).toStdString(), expected.toString().toStdString())
                << path.toStdString();
            break;
        case TranslationKind::Message: {
            // Values follow the order in which the key table lists their names, which is the order
            // message() receives them.
            QStringList values;
            for (std::size_t v = 0; v < info.valueCount; ++v)
                values << u'<' + QString::fromUtf8(info.values[v].data(), qsizetype(info.values[v].size())) + u'>';
            QString built;
            // message takes a braced list, so each count is spelled out; a key with no values or
            // more than two fails rather than going unchecked.
            switch (values.size()) {
            case 1:
                built = shown.table()->message(key, {values[0]});
                break;
            case 2:
                built = shown.table()->message(key, {values[0], values[1]});
                break;
            default:
                FAIL() << path.toStdString() << " takes " << values.size() << " values";
            }
            EXPECT_EQ(built.toStdString(), filledIn(expected.toString(), info).toStdString())
                << path.toStdString();
            break;
        }
        case TranslationKind::List: {
            QStringList items;
            for (const QJsonValue& item : expected.toArray())
                items << item.toString();
            // Lists compare item by item, so a missing or extra item also fails.
            EXPECT_EQ(shown.table()->list(key), items) << path.toStdString();
            break;
        }
        }
    }
}

// de-AT has no table of its own and finds German; zh-TW names no script, and Taiwan writes
// Traditional Chinese.
INSTANTIATE_TEST_SUITE_P(SystemLanguages, StartupLanguage,
    ::testing::Values(
        StartupCase{"de-AT", AppLocale::de, "Deutsch", "Office Mac: Kopplung mit Fehler #3 fehlgeschlagen"},
        StartupCase{"ja", AppLocale::ja, "日本語", "Office Mac: ペアリングに失敗しました（エラー #3）"},
        StartupCase{"zh-TW", AppLocale::zhHant, "繁體中文", "Office Mac：配對失敗，錯誤 #3"}),
    [](const ::testing::TestParamInfo<StartupCase>& param) {
        // gtest test names allow only letters, digits and underscores, so zh-TW becomes zh_TW.
        std::string name = param.param.systemLanguage;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace
} // namespace couchwave
