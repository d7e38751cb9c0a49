/*
 * Maps each AppLocale to its name, language and script through a table indexed by the enum's
 * integer value, and builds tags such as "zh-Hans" from them. appLocaleFromTag goes the other way
 * by trying every locale's tag in turn.
 */
#include "core/app_locale.h"

namespace couchwave {

namespace {

struct LocaleRow
{
    const char* name;
    const char* language;
    const char* script;
};

// Rows must stay in the enum's order, because row() indexes by the enum's integer value: zhHans
// (20) reads the twenty-first row.
constexpr std::array<LocaleRow, kAppLocaleCount> kRows{{
    {"en", "en", ""},
    {"ar", "ar", ""},
    {"cs", "cs", ""},
    {"de", "de", ""},
    {"el", "el", ""},
    {"es", "es", ""},
    {"fi", "fi", ""},
    {"fr", "fr", ""},
    {"id", "id", ""},
    {"it", "it", ""},
    {"ja", "ja", ""},
    {"ko", "ko", ""},
    {"nl", "nl", ""},
    {"pl", "pl", ""},
    {"pt", "pt", ""},
    {"ro", "ro", ""},
    {"ru", "ru", ""},
    {"sv", "sv", ""},
    {"tr", "tr", ""},
    {"uk", "uk", ""},
    {"zhHans", "zh", "Hans"},
    {"zhHant", "zh", "Hant"},
}};

// The locale must be one of the enumerators; the index is not checked against the table size.
const LocaleRow& row(AppLocale locale)
{
    return kRows[static_cast<std::size_t>(locale)];
}

} // namespace

const std::array<AppLocale, kAppLocaleCount>& allAppLocales()
{
    // Built once, on the first call; index i becomes enum value i, so the enumerators must run
    // from 0 to kAppLocaleCount - 1 without gaps.
    static const std::array<AppLocale, kAppLocaleCount> all = [] {
        std::array<AppLocale, kAppLocaleCount> values{};
        for (std::size_t i = 0; i < kAppLocaleCount; ++i)
            values[i] = static_cast<AppLocale>(i);
        return values;
    }();
    return all;
}

QString appLocaleName(AppLocale locale)
{
    return QString::fromLatin1(row(locale).name);
}

QString languageCode(AppLocale locale)
{
    return QString::fromLatin1(row(locale).language);
}

QString scriptCode(AppLocale locale)
{
    return QString::fromLatin1(row(locale).script);
}

QString localeTag(AppLocale locale)
{
    const QString script = scriptCode(locale);
    // An empty script gives the bare language: en gives "en", while zhHant gives "zh" + '-' +
    // "Hant" = "zh-Hant".
    return script.isEmpty() ? languageCode(locale) : languageCode(locale) + u'-' + script;
}

QString toString(AppLocale locale)
{
    return QStringLiteral("AppLocale.") + appLocaleName(locale);
}

std::optional<AppLocale> appLocaleFromTag(const QString& tag)
{
    // A linear search over all 22 locales with a case-sensitive comparison, so "zh-hans" or a bare
    // "zh" gives none.
    for (const AppLocale locale : allAppLocales()) {
        if (localeTag(locale) == tag)
            return locale;
    }
    return std::nullopt;
}

} // namespace couchwave
