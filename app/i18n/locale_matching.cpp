/*
 * Parses language tags into a language, a script and a country, normalising case and replacing
 * obsolete language codes, and maps them onto the application's locales. parseLanguageTag checks
 * the shape of each subtag, and matchAppLocale picks a locale by language and script. The two
 * public wrappers fall back to English when nothing parses or matches.
 */
#include "i18n/locale_matching.h"

#include <QHash>
#include <QRegularExpression>

namespace couchwave {

namespace {

// Counts only ASCII letters and is never true for an empty view; the two checks below follow the
// same rule.
bool isAlpha(QStringView s)
{
    for (const QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return !s.isEmpty();
}

bool isDigits(QStringView s)
{
    for (const QChar c : s) {
        if (!(c >= u'0' && c <= u'9'))
            return false;
    }
    return !s.isEmpty();
}

bool isAlnum(QStringView s)
{
    for (const QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return !s.isEmpty();
}

// Language codes that were replaced; systems and old stored settings still send them.
QString currentLanguageCode(const QString& code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},
        {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // Applied after lowercasing, so "IW" and "iw" both read as "he"; unknown codes pass through
    // unchanged.
    return replaced.value(code, code);
}

// The script a Chinese tag means when it names only a country.
QString impliedScript(const LanguageTag& tag)
{
    if (!tag.script.isEmpty() || tag.language != QLatin1String("zh"))
        return tag.script;
    if (tag.country == QLatin1String("TW") || tag.country == QLatin1String("HK") || tag.country == QLatin1String("MO"))
        return QStringLiteral("Hant");
    // Other Chinese countries, such as CN, imply no script, so matching falls to the first locale
    // of the language.
    return {};
}

} // namespace

std::optional<LanguageTag> parseLanguageTag(const QString& text)
{
    // Both "-" and "_" separate subtags; empty text yields one empty part, which fails the letter
    // check below.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[-_]")));
    if (parts.isEmpty())
        return std::nullopt;
    const QString& language = parts[0];
    // A first part of four letters is rejected, so "Latn" on its own is not a tag.
    if (!isAlpha(language) || language.size() < 2 || language.size() > 8 || language.size() == 4)
        return std::nullopt;
    LanguageTag tag;
    tag.language = currentLanguageCode(language.toLower());
    qsizetype next = 1;
    // A script is taken only right after the language and is title-cased: "zh_hant_tw" gives Hant
    // and TW.
    if (next < parts.size() && parts[next].size() == 4 && isAlpha(parts[next])) {
        tag.script = parts[next].left(1).toUpper() + parts[next].mid(1).toLower();
        ++next;
    }
    if (next < parts.size()
        && ((parts[next].size() == 2 && isAlpha(parts[next])) || (parts[next].size() == 3 && isDigits(parts[next])))) {
        tag.country = parts[next].toUpper();
        ++next;
    }
    // The remaining subtags are only validated, not kept; an empty one, as in "de--AT", makes the
    // whole text no tag.
    for (; next < parts.size(); ++next) {
        if (!isAlnum(parts[next]) || parts[next].size() > 8)
            return std::nullopt;
    }
    return tag;
}

AppLocale matchAppLocale(const LanguageTag& tag)
{
    const QString script = impliedScript(tag);
    // "zh-TW" implies Hant and looks for a zh locale with that script. "zh-CN" has a country but
    // no script, so it skips this loop and takes the first zh locale. Plain "zh" looks for a zh
    // locale without a script.
    if (!script.isEmpty() || tag.country.isEmpty()) {
        for (const AppLocale locale : allAppLocales()) {
            if (languageCode(locale) == tag.language && scriptCode(locale) == script)
                return locale;
        }
    }
    for (const AppLocale locale : allAppLocales()) {
        if (languageCode(locale) == tag.language)
            return locale;
    }
    return AppLocale::en;
}

AppLocale matchLocaleTag(const QString& text)
{
    const std::optional<LanguageTag> tag = parseLanguageTag(text);
    return tag ? matchAppLocale(*tag) : AppLocale::en;
}

AppLocale matchSystemLanguages(const QStringList& languages)
{
    for (const QString& language : languages) {
        const std::optional<LanguageTag> tag = parseLanguageTag(language);
        if (!tag)
            continue;
        const AppLocale match = matchAppLocale(*tag);
        // An English fallback for an unsupported language is skipped: for ["xx", "de"], "xx"
        // parses but matches only English, so "de" decides.
        if (match != AppLocale::en || tag->language == QLatin1String("en"))
            return match;
    }
    return AppLocale::en;
}

} // namespace couchwave
