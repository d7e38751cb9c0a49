#pragma once

#include "core/app_locale.h"
#include "core/dynamic_colors.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

enum class Brightness { light, dark };

// The accent colour used when neither the settings nor the system name one (#1565C0).
inline constexpr QRgb kDefaultSeedColor = 0xFF1565C0;

// The roles our screens paint with. Material 2 (Qt 6.4) has no seed-generated scheme, so
// seedColorScheme derives one from the seed's hue and saturation by fixed tones.
struct ColorScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor tertiary;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor outline;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    // The notice colours: an inverted surface that stands out on either brightness.
    QColor inverseSurface;
    QColor onInverseSurface;

    bool operator==(const ColorScheme&) const = default;
};

ColorScheme seedColorScheme(QColor seed, Brightness brightness);

struct Theme
{
    Brightness brightness = Brightness::light;
    QColor seed;
    ColorScheme colors;
    bool operator==(const Theme&) const = default;
};

// The seed: the accent when set, else the dynamic colours' primary, else the default blue.
QColor themeSeed(const std::optional<QColor>& accent, const std::optional<DynamicColors>& dynamic);

// Built themes by (brightness, accent, dynamic colours, language). Holds at most 8: the
// ninth distinct theme empties it first.
class ThemeCache
{
public:
    static constexpr int kCapacity = 8;

    Theme themeFor(Brightness brightness, const std::optional<QColor>& accent,
        const std::optional<DynamicColors>& dynamic, AppLocale locale);
    int size() const { return int(m_themes.size()); }
    int builds() const { return m_builds; }

private:
    struct Key
    {
        Brightness brightness;
        std::optional<QRgb> accent;
        std::optional<DynamicColors> dynamic;
        AppLocale locale;
        bool operator==(const Key&) const = default;
    };
    std::vector<std::pair<Key, Theme>> m_themes;
    int m_builds = 0;
};

// The window's theme for QML (`Theme`): the theme mode and accent as set, the system's
// brightness, and the colours of the theme now in use.
class ThemeController : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor noticeBackground READ noticeBackground NOTIFY changed)
    Q_PROPERTY(QColor noticeForeground READ noticeForeground NOTIFY changed)
public:
    static ThemeController& instance();
    static ThemeController* create(QQmlEngine*, QJSEngine*);

    // "system", "light" or "dark" (the theme_mode setting's names).
    QString themeMode() const { return m_themeMode; }
    void setThemeMode(const QString& mode);
    // Invalid: no accent colour set.
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor& color);
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    void setDynamicColors(std::optional<DynamicColors> colors);
    void setLocale(AppLocale locale);

    bool dark() const;
    const Theme& theme() const { return m_theme; }
    const ThemeCache& cache() const { return m_cache; }

    QColor primary() const { return m_theme.colors.primary; }
    QColor onPrimary() const { return m_theme.colors.onPrimary; }
    QColor primaryContainer() const { return m_theme.colors.primaryContainer; }
    QColor secondary() const { return m_theme.colors.secondary; }
    QColor tertiary() const { return m_theme.colors.tertiary; }
    QColor surface() const { return m_theme.colors.surface; }
    QColor onSurface() const { return m_theme.colors.onSurface; }
    QColor surfaceVariant() const { return m_theme.colors.surfaceVariant; }
    QColor outline() const { return m_theme.colors.outline; }
    QColor error() const { return m_theme.colors.error; }
    QColor onError() const { return m_theme.colors.onError; }
    QColor errorContainer() const { return m_theme.colors.errorContainer; }
    QColor onErrorContainer() const { return m_theme.colors.onErrorContainer; }
    QColor noticeBackground() const { return m_theme.colors.inverseSurface; }
    QColor noticeForeground() const { return m_theme.colors.onInverseSurface; }

Q_SIGNALS:
    void changed();

private:
    ThemeController();
    void rebuild();

    QString m_themeMode = QStringLiteral("system");
    QColor m_accent;
    bool m_systemDark = false;
    std::optional<DynamicColors> m_dynamic;
    AppLocale m_locale = AppLocale::en;
    ThemeCache m_cache;
    Theme m_theme;
};

} // namespace couchwave
