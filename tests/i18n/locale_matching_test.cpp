/*
 * Table-driven checks of the locale matching functions. matchLocaleTag maps one tag to an
 * AppLocale, and matchSystemLanguages scans a list of system languages. parseLanguageTag splits a
 * tag into language, script and country, and the AppLocale helpers convert between values and
 * tags. The cases show that '-' and '_' and letter case are interchangeable and that the old codes
 * "in" and "mo" map to id and ro. Chinese resolves by script before country, and anything
 * unmatched falls back to en.
 */
#include "i18n/locale_matching.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// A readable test name: the case's index and its text with every other character as '_'.
std::string caseName(std::size_t index, const QString& text)
{
    // The index keeps names unique: "de-AT" and "de_AT" would otherwise both become "de_AT". For
    // index 3 and "DE-at" the name is "3_DE_at".
    std::string name = std::to_string(index) + "_";
    for (const QChar c : text)
        name += c.isLetterOrNumber() && c.unicode() < 128 ? static_cast<char>(c.unicode()) : '_';
    return name;
}

struct TagCase
{
    const char* tag;
    AppLocale expected;
};

class LocaleTagMatching : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(LocaleTagMatching, PicksTheInterfaceLanguage)
{
    // The tag is streamed after a failure so the message shows which input failed, not just the
    // index.
    EXPECT_EQ(matchLocaleTag(QString::fromLatin1(GetParam().tag)), GetParam().expected) << GetParam().tag;
}

INSTANTIATE_TEST_SUITE_P(Tags, LocaleTagMatching,
    ::testing::Values(TagCase{"de", AppLocale::de}, TagCase{"de-AT", AppLocale::de},
        TagCase{"de_AT", AppLocale::de}, TagCase{"DE-at", AppLocale::de}, TagCase{"en-GB", AppLocale::en},
        TagCase{"pt-BR", AppLocale::pt}, TagCase{"es-419", AppLocale::es},
        TagCase{"zh-Hant", AppLocale::zhHant}, TagCase{"zh-Hans", AppLocale::zhHans},
        TagCase{"zh", AppLocale::zhHans}, TagCase{"zh-CN", AppLocale::zhHans},
        TagCase{"zh-Hans-CN", AppLocale::zhHans},
        // An explicit script picks that script; a Chinese country only implies its usual one.
        TagCase{"zh-Hant-TW", AppLocale::zhHant}, TagCase{"zh-TW", AppLocale::zhHant},
        TagCase{"zh-HK", AppLocale::zhHant}, TagCase{"zh-MO", AppLocale::zhHant},
        TagCase{"zh-Hans-TW", AppLocale::zhHans}, TagCase{"zh-Latn", AppLocale::zhHans},
        TagCase{"in", AppLocale::id}, TagCase{"in-ID", AppLocale::id}, TagCase{"mo", AppLocale::ro},
        TagCase{"sr-Latn-RS", AppLocale::en}, TagCase{"xx", AppLocale::en},
        TagCase{"", AppLocale::en}, TagCase{"not a tag", AppLocale::en}, TagCase{"1234", AppLocale::en},
        TagCase{"de-u-nu-arab", AppLocale::de}),
    [](const ::testing::TestParamInfo<TagCase>& param) {
        return caseName(param.index, QString::fromLatin1(param.param.tag));
    });

struct SystemCase
{
    QStringList languages;
    AppLocale expected;
};

class SystemLanguageMatching : public ::testing::TestWithParam<SystemCase>
{
};

TEST_P(SystemLanguageMatching, TakesTheFirstUsableLanguage)
{
    // The list is joined with ',' in the failure message so the whole input is shown.
    EXPECT_EQ(matchSystemLanguages(GetParam().languages), GetParam().expected) << GetParam().languages.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lists, SystemLanguageMatching,
    ::testing::Values(SystemCase{{"de-AT"}, AppLocale::de}, SystemCase{{"xx", "en-GB"}, AppLocale::en},
        SystemCase{{"xx", "pt-BR"}, AppLocale::pt}, SystemCase{{"xx", "en-GB", "de"}, AppLocale::en},
        SystemCase{{"xx", "yy"}, AppLocale::en}, SystemCase{{}, AppLocale::en},
        SystemCase{{"C", "in"}, AppLocale::id}, SystemCase{{"zh-TW", "en"}, AppLocale::zhHant}),
    [](const ::testing::TestParamInfo<SystemCase>& param) {
        return caseName(param.index, param.param.languages.join(u','));
    });

TEST(LanguageTag, ReadsLanguageScriptAndCountry)
{
    // Parsing accepts '_' and any case, and returns the script title-cased and the country
    // upper-cased.
    EXPECT_EQ(parseLanguageTag(QStringLiteral("zh_hant_tw")),
        (LanguageTag{QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")}));
    // "in" is rewritten to "id" by the parser itself, not only by the matcher.
    EXPECT_EQ(parseLanguageTag(QStringLiteral("in")), (LanguageTag{QStringLiteral("id"), {}, {}}));
    // A tag that starts with a separator has no language and gives no result.
    EXPECT_FALSE(parseLanguageTag(QStringLiteral("-de")).has_value());
}

TEST(AppLocaleValues, HaveTagsAndTextForms)
{
    // Pins the count and the order ends. The loop then checks that each locale's tag maps back to
    // the same locale.
    ASSERT_EQ(allAppLocales().size(), 22u);
    EXPECT_EQ(allAppLocales().front(), AppLocale::en);
    EXPECT_EQ(allAppLocales().back(), AppLocale::zhHant);
    EXPECT_EQ(localeTag(AppLocale::zhHans), QStringLiteral("zh-Hans"));
    EXPECT_EQ(localeTag(AppLocale::de), QStringLiteral("de"));
    // The text form is "AppLocale." followed by the enumerator name.
    EXPECT_EQ(toString(AppLocale::zhHant), QStringLiteral("AppLocale.zhHant"));
    for (const AppLocale locale : allAppLocales())
        EXPECT_EQ(appLocaleFromTag(localeTag(locale)), locale);
}

} // namespace
} // namespace couchwave
