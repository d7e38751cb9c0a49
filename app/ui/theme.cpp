/*
 * Derives colour schemes from one seed colour and keeps the current theme for QML. seedColorScheme
 * gives each role the seed's hue at a fixed lightness per brightness, surfaces use a desaturated
 * neutral, and error roles are fixed colours. Each ThemeController setting change calls rebuild,
 * which asks ThemeCache for the theme and emits changed.
 */
#include "ui/theme.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

namespace couchwave {
namespace {

// A colour of the seed's hue at a fixed lightness; `saturation` scales the seed's own.
QColor tone(const QColor& seed, qreal lightness, qreal saturation = 1.0, int hueShift = 0)
{
    const QColor hsl = seed.toHsl();
    // An achromatic seed reports hue -1, which is taken as 0; otherwise the shift wraps, so 330 +
    // 60 gives 30.
    const int hue = hsl.hslHue() < 0 ? 0 : (hsl.hslHue() + hueShift) % 360;
    // The scaled saturation is clamped to 0..1: a seed at 0.8 with a factor of 0.5 gives 0.4.
    return QColor::fromHslF(hue / 360.0, std::clamp<qreal>(hsl.hslSaturationF() * saturation, 0.0, 1.0), lightness);
}

QColor neutral(const QColor& seed, qreal lightness)
{
    const QColor hsl = seed.toHsl();
    const int hue = std::max(hsl.hslHue(), 0);
    // Saturation is capped at 0.12, so a vivid seed at 0.8 yields 0.12 while a seed at 0.05 keeps
    // 0.05.
    return QColor::fromHslF(hue / 360.0, std::min<qreal>(hsl.hslSaturationF(), 0.12), lightness);
}

} // namespace

ColorScheme seedColorScheme(QColor seed, Brightness brightness)
{
    // An invalid seed falls back to the default seed colour.
    if (!seed.isValid())
        seed = QColor::fromRgba(kDefaultSeedColor);
    ColorScheme s;
    if (brightness == Brightness::light) {
        s.primary = tone(seed, 0.40);
        s.onPrimary = Qt::white;
        s.primaryContainer = tone(seed, 0.90);
        s.onPrimaryContainer = tone(seed, 0.12);
        // secondary and tertiary are muted variants; tertiary also turns the hue by 60 degrees.
        s.secondary = tone(seed, 0.40, 0.35);
        s.tertiary = tone(seed, 0.40, 0.5, 60);
        s.surface = neutral(seed, 0.98);
        s.onSurface = neutral(seed, 0.11);
        s.surfaceVariant = neutral(seed, 0.90);
        s.outline = neutral(seed, 0.47);
        s.error = QColor(0xB3, 0x26, 0x1E);
        s.onError = Qt::white;
        s.errorContainer = QColor(0xF9, 0xDE, 0xDC);
        s.onErrorContainer = QColor(0x41, 0x0E, 0x0B);
        s.inverseSurface = neutral(seed, 0.19);
        s.onInverseSurface = neutral(seed, 0.95);
    } else {
        // Dark swaps the lightness roles: primary goes from 0.40 to 0.80 and surface from 0.98 to
        // 0.07.
        s.primary = tone(seed, 0.80);
        s.onPrimary = tone(seed, 0.20);
        s.primaryContainer = tone(seed, 0.30);
        s.onPrimaryContainer = tone(seed, 0.90);
        s.secondary = tone(seed, 0.80, 0.35);
        s.tertiary = tone(seed, 0.80, 0.5, 60);
        s.surface = neutral(seed, 0.07);
        s.onSurface = neutral(seed, 0.90);
        s.surfaceVariant = neutral(seed, 0.30);
        s.outline = neutral(seed, 0.60);
        s.error = QColor(0xF2, 0xB8, 0xB5);
        s.onError = QColor(0x60, 0x14, 0x10);
        s.errorContainer = QColor(0x8C, 0x1D, 0x18);
        s.onErrorContainer = QColor(0xF9, 0xDE, 0xDC);
        s.inverseSurface = neutral(seed, 0.90);
        s.onInverseSurface = neutral(seed, 0.19);
    }
    return s;
}

QColor themeSeed(const std::optional<QColor>& accent, const std::optional<DynamicColors>& dynamic)
{
    if (accent && accent->isValid())
        return *accent;
    if (dynamic)
        return dynamic->primary;
    return QColor::fromRgba(kDefaultSeedColor);
}

Theme ThemeCache::themeFor(Brightness brightness, const std::optional<QColor>& accent,
    const std::optional<DynamicColors>& dynamic, AppLocale locale)
{
    // Only a valid accent enters the key, as its rgba value, so every invalid accent shares the
    // entry for no accent.
    std::optional<QRgb> accentKey;
    if (accent && accent->isValid())
        accentKey = accent->rgba();
    const Key key{brightness, accentKey, dynamic, locale};
    const auto found = std::find_if(m_themes.begin(), m_themes.end(), [&](const auto& e) { return e.first == key; });
    if (found != m_themes.end())
        return found->second;
    // At capacity the whole cache is dropped, not one entry: the ninth distinct key starts it over
    // with a single entry.
    if (int(m_themes.size()) >= kCapacity)
        m_themes.clear();
    Theme theme;
    theme.brightness = brightness;
    theme.seed = themeSeed(accent, dynamic);
    theme.colors = seedColorScheme(theme.seed, brightness);
    // Counts misses only; a cache hit leaves it unchanged.
    ++m_builds;
    m_themes.emplace_back(key, theme);
    return theme;
}

ThemeController::ThemeController()
{
    rebuild();
}

ThemeController& ThemeController::instance()
{
    // Made on first use and never deleted, so it outlives every engine that takes it.
    static ThemeController* controller = new ThemeController;
    return *controller;
}

ThemeController* ThemeController::create(QQmlEngine*, QJSEngine*)
{
    // C++ ownership keeps a QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ThemeController::setThemeMode(const QString& mode)
{
    // An equal value returns without rebuilding or emitting changed.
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
    // No equality check here: every call rebuilds and emits changed.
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
    // Any mode other than dark or light, "system" included, follows the system brightness.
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
