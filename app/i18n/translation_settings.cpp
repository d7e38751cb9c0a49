/*
 * Tracks which languages are loaded, which one is current and whether it follows the system, and
 * switches between them with coroutines. loadLocale builds a language once and stores it in
 * m_loaded. setCurrentLocale awaits that load and then, unless a newer choice arrived meanwhile,
 * makes the language current and emits translationsChanged. English is built synchronously at
 * construction, so currentTranslations always has a fallback. An application-wide event filter
 * repeats the system match on LocaleChange while following the system.
 */
#include "i18n/translation_settings.h"

#include "core/detached_task.h"
#include "i18n/i18n_logging.h"
#include "i18n/locale_matching.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>

#include <stdexcept>

namespace couchwave {

TranslationSettings::TranslationSettings(std::unique_ptr<LocaleParts> parts,
    SystemLanguages systemLanguages, QObject* parent)
    : QObject(parent)
    , m_parts(parts ? std::move(parts) : std::make_unique<LocaleParts>())
    , m_systemLanguages(systemLanguages ? std::move(systemLanguages) : [] { return QLocale::system().uiLanguages(); })
{
    // English comes from the library resource, and englishTable throws if it is missing. Every
    // other language arrives through loadLocale.
    m_loaded.insert(AppLocale::en, buildLoadedTranslations(AppLocale::en, *m_parts));
    // The filter is installed only when an application object exists. Without one, LocaleChange is
    // never seen.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TranslationSettings::~TranslationSettings() = default;

Translations TranslationSettings::currentTranslations() const
{
    const auto it = m_loaded.constFind(m_current);
    // If a second setCurrentLocale finds the language already loading, loadLocale returns at once
    // and m_current is set before the table is stored. English is shown until the first load
    // finishes and emits translationsChanged.
    return it != m_loaded.cend() ? *it : *m_loaded.constFind(AppLocale::en);
}

QCoro::Task<void> TranslationSettings::loadLocale(AppLocale locale)
{
    if (m_loaded.contains(locale) || m_loading.contains(locale))
        co_return;
    m_loading.insert(locale);
    // The object may be destroyed while this call is suspended. `self` then becomes null, and no
    // member is touched afterwards.
    QPointer<TranslationSettings> self(this);
    std::optional<Translations> built;
    try {
        auto building = buildTranslations(locale, *m_parts);
        built = co_await building;
    } catch (...) {
        // On failure, the language leaves m_loading so that a later call can retry. The exception
        // is passed on to the caller.
        if (self)
            m_loading.remove(locale);
        throw;
    }
    if (!self)
        co_return;
    m_loading.remove(locale);
    m_loaded.insert(locale, *built);
    // Only the arrival of the current language is signalled. Loading any other language just fills
    // the cache.
    if (locale == m_current)
        Q_EMIT translationsChanged();
}

QCoro::Task<void> TranslationSettings::setCurrentLocale(AppLocale locale, bool followSystem)
{
    // Each call takes a new number. After its await, a call whose number is no longer the latest
    // returns without changing anything. Example: choose de (number 1), then fr (number 2) while
    // de loads; de's call resumes, sees 1 != 2, and gives way.
    const quint64 choice = ++m_choice;
    QPointer<TranslationSettings> self(this);
    auto loading = loadLocale(locale);
    co_await loading;
    if (!self || choice != m_choice)
        co_return;
    // followSystem is stored even when the language is already current. Picking the same language
    // explicitly after the System entry therefore stops following the system.
    m_followSystem = followSystem;
    if (m_current == locale)
        co_return;
    m_current = locale;
    Q_EMIT translationsChanged();
}

QCoro::Task<void> TranslationSettings::applyLocale(AppLocale locale)
{
    auto applying = setCurrentLocale(locale, false);
    co_await applying;
}

QCoro::Task<AppLocale> TranslationSettings::applyLocaleTag(QString tag)
{
    const AppLocale locale = matchLocaleTag(tag);
    auto applying = setCurrentLocale(locale, false);
    co_await applying;
    co_return locale;
}

QCoro::Task<AppLocale> TranslationSettings::followSystemLocale()
{
    // The system's languages are read again on each call, so a call after a LocaleChange matches
    // the new list.
    const AppLocale locale = matchSystemLanguages(m_systemLanguages());
    auto applying = setCurrentLocale(locale, true);
    co_await applying;
    co_return locale;
}

QCoro::Task<void> TranslationSettings::preloadLocale(AppLocale locale)
{
    QPointer<TranslationSettings> self(this);
    auto loading = loadLocale(locale);
    co_await loading;
    if (!self)
        co_return;
    const auto stored = m_loaded.constFind(locale);
    // Reuses the overrides of the stored translations. There are none when another call is still
    // loading the language and nothing is stored yet.
    TranslationOverrides overrides = stored != m_loaded.cend() ? stored->metadata().overrides : TranslationOverrides();
    auto building = buildTranslations(locale, *m_parts, std::move(overrides));
    // The rebuilt value replaces the stored one without emitting translationsChanged, even for the
    // current language.
    Translations rebuilt = co_await building;
    if (self)
        m_loaded.insert(locale, std::move(rebuilt));
}

QString TranslationSettings::appName() const
{
    return currentTranslations().app().appName();
}

QCoro::Task<void> TranslationSettings::loadAllTranslations()
{
    QPointer<TranslationSettings> self(this);
    // Languages load one after another, not in parallel. A failing load throws out of the loop and
    // ends it.
    for (const AppLocale locale : allAppLocales()) {
        if (!self)
            co_return;
        auto loading = loadLocale(locale);
        co_await loading;
    }
}

QString TranslationSettings::deviceTypeLabel(int deviceTypeIndex) const
{
    const QStringList names = currentTranslations().devices().deviceTypes();
    if (deviceTypeIndex < 0 || deviceTypeIndex >= names.size())
        throw std::out_of_range("no device type name at index " + std::to_string(deviceTypeIndex));
    return names[deviceTypeIndex];
}

bool TranslationSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Only the application object's own LocaleChange counts, and only while following the system.
    // The task runs detached, with a message for runDetached to log on failure.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance() && m_followSystem)
        runDetached(followSystemAgain(), lcTranslations(), QStringLiteral("Following the system's language failed:"));
    return QObject::eventFilter(watched, event);
}

QCoro::Task<void> TranslationSettings::followSystemAgain()
{
    try {
        auto following = followSystemLocale();
        co_await following;
    } catch (const std::exception& e) {
        qCWarning(lcTranslations) << "Following the system language failed:" << e.what();
    }
}

std::unique_ptr<TranslationSettings> createTranslationSettings(StateContainer&)
{
    return std::make_unique<TranslationSettings>();
}

void giveTranslations(std::vector<ProviderOverride>& overrides, std::unique_ptr<TranslationSettings> translations)
{
    // The lent reference is taken before the unique_ptr is moved into the second entry. After the
    // move, `translations` is null and could not be dereferenced.
    overrides.emplace_back(overrideWithLent<InterfaceLanguage>(interfaceLanguageProvider, *translations));
    overrides.emplace_back(translationSettingsProvider, std::move(translations));
}

} // namespace couchwave
