#pragma once

#include "core/app_locale.h"
#include "i18n/generated/translation_groups.h"

#include <QMap>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace couchwave {

class LocaleParts;

// Replacement texts by key path. Nothing passes any; a rebuilt root hands them on.
using TranslationOverrides = QMap<QString, QString>;

struct TranslationInfo
{
    AppLocale locale = AppLocale::en;
    TranslationOverrides overrides;
};

// The texts of one language: `translations.common().cancel()`,
// `translations.pairing().failedWithError(code, device)`. A cheap value; copies share the table.
class Translations : public TranslationGroups
{
public:
    Translations(AppLocale locale, std::shared_ptr<const TranslationTable> table,
        TranslationOverrides overrides = {});

    const TranslationInfo& metadata() const { return m_info; }
    AppLocale locale() const { return m_info.locale; }
    const std::shared_ptr<const TranslationTable>& table() const { return m_table; }

private:
    TranslationInfo m_info;
};

// The English table, built into the library and read once.
const std::shared_ptr<const TranslationTable>& englishTable();

// The translations of a language whose part is loaded (English always is); throws
// TranslationError for any other.
Translations buildLoadedTranslations(AppLocale locale, const LocaleParts& parts);

// Loads the language's part when needed, then builds its translations.
QCoro::Task<Translations> buildTranslations(AppLocale locale, LocaleParts& parts,
    TranslationOverrides overrides = {});

} // namespace couchwave
