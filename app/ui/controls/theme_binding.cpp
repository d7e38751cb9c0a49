/*
 * Pushes the settings, the language and the desktop's brightness into a ThemeController. Each
 * source is applied once during construction and again whenever it signals a change.
 */
#include "ui/controls/theme_binding.h"

#include "core/enum_names.h"
#include "core/settings_notifier.h"
#include "desktop/color_scheme_portal.h"
#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"

namespace couchwave {

ThemeBinding::ThemeBinding(ThemeController& theme, SettingsNotifier& settings, TranslationSettings& translations,
    ColorSchemePortal* portal, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_settings(settings)
{
    connect(&settings, &NotifierBase::stateChanged, this, &ThemeBinding::applySettings);
    applySettings();
    auto applyLocale = [this, &translations] { m_theme.setLocale(translations.currentLocale()); };
    connect(&translations, &TranslationSettings::translationsChanged, this, applyLocale);
    applyLocale();
    if (portal) {
        connect(portal, &ColorSchemePortal::changed, this, [this, portal] { m_theme.setSystemDark(portal->prefersDark()); });
        m_theme.setSystemDark(portal->prefersDark());
    } else {
        m_theme.setSystemDark(false);
    }
}

void ThemeBinding::applySettings()
{
    const SettingsState& state = m_settings.state();
    // setThemeMode and setAccentColor return early on equal values, so a settings change that
    // touches neither emits no theme change.
    m_theme.setThemeMode(enumName(state.themeMode));
    // An unset primary colour becomes an invalid QColor, which the controller treats as no accent.
    m_theme.setAccentColor(state.primaryColor.value_or(QColor()));
}

} // namespace couchwave
