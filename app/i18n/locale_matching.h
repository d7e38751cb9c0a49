#pragma once

#include "core/app_locale.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

// A language tag read as language, optional script and optional country.
struct LanguageTag
{
    QString language; // lower case, obsolete codes replaced ("in" reads as "id")
    QString script;   // title case ("Hant"), or empty
    QString country;  // upper case ("TW", "419"), or empty

    bool operator==(const LanguageTag&) const = default;
};

// Reads "de", "de-AT", "zh_Hant_TW", "sr-Latn-RS-u-nu-latn" (later subtags are ignored);
// nothing when the text is not a tag.
std::optional<LanguageTag> parseLanguageTag(const QString& text);

// The best interface language for a tag. A script, given or implied by a Chinese country,
// picks that script; a tag with neither script nor country wants the value without a
// script; otherwise the first value of the language; otherwise English.
AppLocale matchAppLocale(const LanguageTag& tag);

// matchAppLocale of the parsed text; English when it is not a tag.
AppLocale matchLocaleTag(const QString& text);

// The choice for the system's preferred languages, best first: the first whose match is
// not English or whose own language is English; English when none is.
AppLocale matchSystemLanguages(const QStringList& languages);

} // namespace couchwave
