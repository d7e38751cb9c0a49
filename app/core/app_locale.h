#pragma once

#include <QString>

#include <array>
#include <optional>

namespace couchwave {

// The languages of the user interface; en is the base and the fallback.
enum class AppLocale {
    en,
    ar,
    cs,
    de,
    el,
    es,
    fi,
    fr,
    id,
    it,
    ja,
    ko,
    nl,
    pl,
    pt,
    ro,
    ru,
    sv,
    tr,
    uk,
    zhHans,
    zhHant,
};

inline constexpr std::size_t kAppLocaleCount = 22;

// All values in enum order.
const std::array<AppLocale, kAppLocaleCount>& allAppLocales();

QString appLocaleName(AppLocale locale);  // "zhHans"
QString languageCode(AppLocale locale);   // "zh"
QString scriptCode(AppLocale locale);     // "Hans", or empty
QString localeTag(AppLocale locale);      // "zh-Hans"
QString toString(AppLocale locale);       // "AppLocale.zhHans"
std::optional<AppLocale> appLocaleFromTag(const QString& tag); // exact tag only

} // namespace couchwave
