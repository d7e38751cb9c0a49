#pragma once

#include "core/app_locale.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace couchwave {

class TranslationSettings;
class Translations;

class TranslationExportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The table file behind a language choice; none (the "System" entry) means English.
QString translationSourceAsset(std::optional<AppLocale> locale); // "assets/i18n/de.json"

// "Couchwave (de).json", with the product's name in the given translations.
QString suggestedTranslationFileName(std::optional<AppLocale> locale, const Translations& translations);

// Writes the language's table file, byte for byte as shipped, to `path` (loading the
// language's part first when needed). Throws TranslationExportError with the failure's text.
QCoro::Task<void> exportTranslationFile(TranslationSettings& settings, std::optional<AppLocale> locale,
    QString path);

} // namespace couchwave
