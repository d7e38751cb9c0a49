#pragma once

#include "core/app_locale.h"

#include <QStringList>

#include <optional>

namespace couchwave {

class TranslationSettings;

// The language choices of the onboarding and the language dialog: "System" first (none),
// then every language in its fixed order.

// A language's name in its own translations; empty while they are not loaded.
QString ownLanguageName(TranslationSettings& texts, AppLocale locale);
// Each by its own name; one not loaded yet by its tag (`tagWhenUnloaded`) or an empty text.
QStringList languageChoiceNames(TranslationSettings& texts, bool tagWhenUnloaded);
int languageChoiceIndex(std::optional<AppLocale> locale);
// None for "System"; also none for an index out of range, see `validLanguageChoice`.
std::optional<AppLocale> languageChoiceAt(int index);
bool validLanguageChoice(int index);

} // namespace couchwave
