/*
 * Builds the window's colour theme from a seed colour and a brightness, and caches built themes by
 * their inputs. ThemeController holds the mode, accent, system brightness, dynamic colours and
 * locale. Each setter that changes one of these calls rebuild, which asks ThemeCache for the theme
 * of the current inputs and emits changed.
 */
#include "ui/controls/theme.h"

#include <algorithm>

namespace couchwave {

QColor themeSeed(const std::optional<QColor>& accent, const std::optional<DynamicColors>& dynamic)
{
    // An invalid accent counts as unset, so the seed falls through to the dynamic colours.
    if (accent && accent->isValid())
        return *accent;
    if (dynamic)
        return dynamic->primary;
    return QColor::fromRgba(kDefaultSeedColor);
}

Theme ThemeCache::themeFor(Brightness brightness, const std::optional<QColor>& accent,
    const std::optional<DynamicColors>& dynamic, AppLocale locale)
{
    // The key stores the accent as its RGBA value, and only when it is valid, so every invalid
    // colour maps to the same key.
    std::optional<QRgb> accentKey;
    if (accent && accent->isValid())
        accentKey = accent->rgba();
    const Key key{brightness, accentKey, dynamic, locale};
    const auto found = std::find_if(m_themes.begin(), m_themes.end(), [&](const auto& e) { return e.first == key; });
    if (found != m_themes.end())
        return found->second;
    if (int(m_themes.size()) >= kCapacity)
        m_themes.clear();
    Theme theme;
    theme.brightness = brightness;
    theme.seed = themeSeed(accent, dynamic);
    theme.colors = seedColorScheme(theme.seed, brightness);
    ++m_builds;
    m_themes.emplace_back(key, theme);
    return theme;
}

ThemeController::ThemeController()
{
    rebuild();
}

std::unique_ptr<ThemeController> createThemeController(StateContainer&)
{
    return std::make_unique<ThemeController>();
}

void ThemeController::setThemeMode(const QString& mode)
{
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    rebuild();
}

void ThemeController::setAccentColor(const QColor& color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    rebuild();
}

void ThemeController::setSystemDark(bool dark)
{
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    rebuild();
}

void ThemeController::setDynamicColors(std::optional<DynamicColors> colors)
{
    // Unlike the other setters there is no equality check here, so every call rebuilds and emits
    // changed, even with the same colours.
    m_dynamic = std::move(colors);
    rebuild();
}

void ThemeController::setLocale(AppLocale locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    rebuild();
}

bool ThemeController::dark() const
{
    if (m_themeMode == QLatin1String("dark"))
        return true;
    if (m_themeMode == QLatin1String("light"))
        return false;
    // Any mode other than "dark" or "light" follows the system's preference.
    return m_systemDark;
}

void ThemeController::rebuild()
{
    std::optional<QColor> accent;
    if (m_accent.isValid())
        accent = m_accent;
    m_theme = m_cache.themeFor(dark() ? Brightness::dark : Brightness::light, accent, m_dynamic, m_locale);
    Q_EMIT changed();
}

} // namespace couchwave
