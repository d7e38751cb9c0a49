/*
 * Maps between the language list shown to the user and AppLocale. Index 0 is System and index i+1
 * is allAppLocales()[i]. Each name comes from that language's own loaded translations.
 */
#include "ui/settings/language_choice.h"

#include "i18n/translation_settings.h"

namespace couchwave {

QString ownLanguageName(TranslationSettings& texts, AppLocale locale)
{
    if (!texts.isLoaded(locale))
        return {};
    // Builds that locale's own table from the loaded parts instead of using the current language,
    // so each language is named in itself.
    return buildLoadedTranslations(locale, texts.parts()).settings().languageName();
}

QStringList languageChoiceNames(TranslationSettings& texts, bool tagWhenUnloaded)
{
    QStringList names{texts.currentTranslations().common().system()};
    for (const AppLocale locale : allAppLocales()) {
        // With tagWhenUnloaded false, an unloaded language gets the empty name from
        // ownLanguageName.
        if (!texts.isLoaded(locale) && tagWhenUnloaded)
            names << localeTag(locale);
        else
            names << ownLanguageName(texts, locale);
    }
    return names;
}

int languageChoiceIndex(std::optional<AppLocale> locale)
{
    if (!locale)
        return 0;
    const auto& locales = allAppLocales();
    for (std::size_t i = 0; i < locales.size(); ++i) {
        if (locales[i] == *locale)
            return int(i) + 1;
    }
    // A locale missing from the list falls back to System.
    return 0;
}

bool validLanguageChoice(int index)
{
    return index >= 0 && index <= int(allAppLocales().size());
}

std::optional<AppLocale> languageChoiceAt(int index)
{
    // Index 0 (System), negative indices and indices past the list all give none.
    if (index <= 0 || !validLanguageChoice(index))
        return std::nullopt;
    return allAppLocales()[std::size_t(index - 1)];
}

} // namespace couchwave
