#pragma once

#include "core/app_locale.h"

#include <QCoroTask>
#include <QString>

namespace couchwave {

// The language of the user interface as the settings and start-up change it. The
// translations implement it; whoever starts the App installs them here, since the core
// cannot reach them itself.
class InterfaceLanguage
{
public:
    virtual ~InterfaceLanguage() = default;

    // The installed one; std::logic_error when none is.
    static InterfaceLanguage& shared();
    // Not owned; null removes it.
    static void setShared(InterfaceLanguage* language);

    // Loads the language, then makes it current.
    virtual QCoro::Task<void> applyLocale(AppLocale locale) = 0;
    // Makes the best match of the tag current (English when it is not a tag).
    virtual QCoro::Task<AppLocale> applyLocaleTag(QString tag) = 0;
    // Makes the best match of the system's languages current and keeps following them.
    virtual QCoro::Task<AppLocale> followSystemLocale() = 0;
    // The application's name in the current language.
    virtual QString appName() const = 0;
};

} // namespace couchwave
