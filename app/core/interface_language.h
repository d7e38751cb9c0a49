#pragma once

#include "core/app_locale.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QString>

namespace couchwave {

// The language of the user interface as the settings and start-up change it. The
// translations implement it; whoever starts the App lends them to the container, since the
// core cannot reach them itself.
class InterfaceLanguage
{
public:
    virtual ~InterfaceLanguage() = default;

    // Loads the language, then makes it current.
    virtual QCoro::Task<void> applyLocale(AppLocale locale) = 0;
    // Makes the best match of the tag current (English when it is not a tag).
    virtual QCoro::Task<AppLocale> applyLocaleTag(QString tag) = 0;
    // Makes the best match of the system's languages current and keeps following them.
    virtual QCoro::Task<AppLocale> followSystemLocale() = 0;
    // The application's name in the current language.
    virtual QString appName() const = 0;
};

// Start-up lends the translations; without that, reading fails with
// "interfaceLanguageProvider not initialized".
std::unique_ptr<InterfaceLanguage> createInterfaceLanguage(StateContainer& container);
inline constexpr Provider<InterfaceLanguage> interfaceLanguageProvider{"interfaceLanguageProvider",
    &createInterfaceLanguage};

} // namespace couchwave
