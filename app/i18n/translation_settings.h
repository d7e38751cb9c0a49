#pragma once

#include "core/app_locale.h"
#include "core/interface_language.h"
#include "core/state_container.h"
#include "i18n/locale_parts.h"
#include "i18n/translations.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <type_traits>

namespace couchwave {

// The application's translation state: the loaded languages (English from the start), the
// current one and whether it follows the system's languages.
class TranslationSettings : public QObject, public InterfaceLanguage
{
    Q_OBJECT
public:
    using SystemLanguages = std::function<QStringList()>;

    // By default with the shipped parts and the system's preferred languages
    // (QLocale::uiLanguages).
    explicit TranslationSettings(std::unique_ptr<LocaleParts> parts = nullptr,
        SystemLanguages systemLanguages = nullptr, QObject* parent = nullptr);
    ~TranslationSettings() override;

    // The current language's translations; English while that language is still loading.
    Translations currentTranslations() const;
    AppLocale currentLocale() const { return m_current; }
    bool followsSystemLocale() const { return m_followSystem; }
    bool isLoaded(AppLocale locale) const { return m_loaded.contains(locale); }
    bool isLoading(AppLocale locale) const { return m_loading.contains(locale); }
    LocaleParts& parts() { return *m_parts; }

    // Loads a language unless it is loaded or being loaded (then it returns at once).
    QCoro::Task<void> loadLocale(AppLocale locale);
    // Loads the language, then makes it current; a later choice made while this one was
    // loading wins.
    QCoro::Task<void> setCurrentLocale(AppLocale locale, bool followSystem);
    QCoro::Task<void> applyLocale(AppLocale locale) override;
    // Makes the best match of the tag current (English when it is not a tag).
    QCoro::Task<AppLocale> applyLocaleTag(QString tag) override;
    // Makes the best match of the system's languages current and keeps following them.
    QCoro::Task<AppLocale> followSystemLocale() override;
    // Loads the language, then builds its translations again with the stored overrides.
    QCoro::Task<void> preloadLocale(AppLocale locale);
    QCoro::Task<void> loadAllTranslations();
    QString appName() const override;

    // The current language's name of the device type with this enum index; std::out_of_range
    // past the end of the list.
    QString deviceTypeLabel(int deviceTypeIndex) const;
    template<typename DeviceTypeEnum>
        requires std::is_enum_v<DeviceTypeEnum>
    QString deviceTypeLabel(DeviceTypeEnum type) const
    {
        return deviceTypeLabel(static_cast<int>(type));
    }

Q_SIGNALS:
    // The current language changed or finished loading: everything that shows a text reads
    // it again.
    void translationsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> followSystemAgain();

    std::unique_ptr<LocaleParts> m_parts;
    SystemLanguages m_systemLanguages;
    QHash<AppLocale, Translations> m_loaded;
    QSet<AppLocale> m_loading;
    AppLocale m_current = AppLocale::en;
    bool m_followSystem = false;
    quint64 m_choice = 0; // counts setCurrentLocale calls, so a stale one cannot win
};

// Start-up gives the container the one it made before the store was read, with the first
// screen's language already current.
std::unique_ptr<TranslationSettings> createTranslationSettings(StateContainer& container);
inline constexpr Provider<TranslationSettings> translationSettingsProvider{
    "translationSettingsProvider", &createTranslationSettings};

// The container owns `translations`, and they are the interface's language too: the one
// the settings change.
void giveTranslations(std::vector<ProviderOverride>& overrides, std::unique_ptr<TranslationSettings> translations);

} // namespace couchwave
