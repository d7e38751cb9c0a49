/*
 * Builds Translations values from a locale, a table and overrides, with English as the root
 * language and the fallback for every other one. The English table is parsed once from the library
 * resource and shared. Other languages parse their part's bytes against it, either synchronously
 * when already loaded or after an awaited load.
 */
#include "i18n/translations.h"

#include "i18n/locale_parts.h"

#include <QFile>

namespace couchwave {

Translations::Translations(AppLocale locale, std::shared_ptr<const TranslationTable> table,
    TranslationOverrides overrides)
    : TranslationGroups(std::move(table))
    , m_info{locale, std::move(overrides)}
{
}

const std::shared_ptr<const TranslationTable>& englishTable()
{
    // A function-local static is initialised once, even across threads. If the initialiser throws,
    // the next call tries again.
    static const std::shared_ptr<const TranslationTable> table = [] {
        QFile file(LocaleParts::englishResource());
        if (!file.open(QIODevice::ReadOnly))
            throw TranslationError("the English translation table is missing from the library");
        return TranslationTable::fromJson(file.readAll(), nullptr);
    }();
    return table;
}

Translations buildLoadedTranslations(AppLocale locale, const LocaleParts& parts)
{
    if (locale == AppLocale::en)
        return Translations(AppLocale::en, englishTable());
    if (!parts.isLoaded(locale))
        throw TranslationError("translations of " + localeTag(locale).toStdString() + " are not loaded");
    // English is the fallback, so a missing or malformed key shows its English text.
    return Translations(locale, TranslationTable::fromJson(parts.tableBytes(locale), englishTable().get()));
}

QCoro::Task<Translations> buildTranslations(AppLocale locale, LocaleParts& parts,
    TranslationOverrides overrides)
{
    if (locale == AppLocale::en)
        co_return Translations(AppLocale::en, englishTable(), std::move(overrides));
    auto loading = parts.loadTable(locale);
    const QByteArray bytes = co_await loading;
    co_return Translations(locale, TranslationTable::fromJson(bytes, englishTable().get()), std::move(overrides));
}

} // namespace couchwave
