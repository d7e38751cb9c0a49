#pragma once

#include "core/app_locale.h"
#include "core/dynamic_colors.h"
#include "core/state_container.h"
#include "ui/controls/color_scheme.h"
#include "ui/controls/layout_rules.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

// The named sizes of the screens, in logical pixels (and the disabled opacity): spacing, the
// type scale and the sizes of the shared parts, each written once. QML reads them as
// `Theme.<name>`; C++ as `kThemeMetrics.<name>`.
#define COUCHWAVE_THEME_METRICS(X) \
    /* Spacing. */ \
    X(spacingXs, 4) \
    X(spacingS, 8) \
    X(spacingM, 12) \
    X(spacingL, 16) \
    X(spacingXl, 24) \
    /* Type scale. */ \
    X(fontHeadline, 22) \
    X(fontTitle, 20) \
    X(fontTitleSmall, 18) \
    X(fontBody, 14) \
    X(fontLabel, 12) \
    /* Icons. */ \
    X(iconSize, 24) \
    X(iconSizeSmall, 20) \
    /* Shared parts. */ \
    X(sidePanelWidth, 220) \
    X(drawerMaxWidth, 300) \
    /* The bar across the top of a page. */ \
    X(topBarHeight, 56) \
    X(bottomBarHeight, 80) \
    X(navIndicatorWidth, 56) \
    X(navIndicatorHeight, 30) \
    X(actionButtonSize, 56) \
    X(dialogContentWidth, 372) \
    X(sheetMaxWidth, 440) \
    X(sheetRadius, 24) \
    X(noticeMaxWidth, 500) \
    /* A field's information tooltip. */ \
    X(hintMaxWidth, 300) \
    X(noticeRadius, 5) \
    X(focusRingWidth, 2) \
    /* How far a focus ring sits inside the control it marks. */ \
    X(focusRingMargin, 2) \
    /* The opacity of a disabled control's label and icon. */ \
    X(disabledOpacity, 0.38) \
    /* The opacity of a disabled button's filled background. */ \
    X(disabledFillOpacity, 0.5) \
    /* The opacity of the icon beside a grant that is off. */ \
    X(inactiveIconOpacity, 0.5) \
    /* A check box's padding above and below its title. */ \
    X(checkBoxVerticalPadding, 15) \
    /* Screens. */ \
    /* The layout rules' content column, one number for C++ and QML. */ \
    X(contentMaxWidth, kMaxContentWidth) \
    X(pairingCompactHeight, 550) \
    X(pairingIcon, 140) \
    X(pairingIconCompact, 80) \
    X(pairingButtonWidth, 280) \
    X(pairingButtonHeight, 100) \
    X(pairingButtonWidthCompact, 200) \
    X(pairingButtonHeightCompact, 70) \
    X(pairingButtonIcon, 40) \
    X(pairingButtonIconCompact, 28) \
    X(pickerSideMargin, 40) \
    X(pickerTallMargin, 80) \
    X(pickerTallWindow, 500) \
    /* The devices tab. */ \
    X(cardRadius, 16) \
    X(deviceRowIcon, 40) \
    X(dragHandleSize, 48) \
    X(dragElevation, 6) \
    /* The about page and the onboarding. */ \
    X(appIconSize, 256) \
    X(stepDotSize, 8) \
    X(stepDotActiveWidth, 24) \
    X(buttonMinHeight, 48) \
    /* The file browser. */ \
    X(fileBadgeSize, 40) \
    /* The accent colour dialog and the diagnostics page. */ \
    X(colorPickerWidth, 258) \
    X(colorSwatchSize, 30) \
    X(colorShadeSize, 22) \
    X(colorWheelSize, 200) \
    X(diagnosticsMaxWidth, 540) \
    /* The history tab. */ \
    X(chipHeight, 32) \
    X(chipRadius, 16) \
    X(selectionBarMaxWidth, 500) \
    X(selectionBarHeight, 56) \
    X(selectionBarRadius, 28) \
    X(emptyIconSize, 64) \
    X(badgeRadius, 10)

struct ThemeMetrics
{
#define COUCHWAVE_THEME_METRIC_FIELD(name, value) qreal name = value;
    COUCHWAVE_THEME_METRICS(COUCHWAVE_THEME_METRIC_FIELD)
#undef COUCHWAVE_THEME_METRIC_FIELD
};
inline constexpr ThemeMetrics kThemeMetrics{};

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

// The colours QML reads (`Theme.<name>`) besides the roles of COUCHWAVE_COLOR_ROLES, which
// follow the theme now in use: each one's name and how `m_theme` gives it.
#define COUCHWAVE_THEME_DERIVED_COLORS(X) \
    X(bottomBarBackground, bottomBarColor(m_theme.colors, m_theme.brightness)) \
    X(scrim, scrimColor(m_theme.brightness))

// The colours that are the same in every theme.
#define COUCHWAVE_THEME_FIXED_COLORS(X) \
    X(approve, kApproveColor) \
    X(onApprove, kOnApproveColor)

// The window's theme for QML (`Theme`): the theme mode and accent as set, the system's
// brightness, and the colours of the theme now in use.
class ThemeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
#define COUCHWAVE_THEME_ROLE_PROPERTY(name, light, dark) Q_PROPERTY(QColor name READ name NOTIFY changed)
    COUCHWAVE_COLOR_ROLES(COUCHWAVE_THEME_ROLE_PROPERTY)
#undef COUCHWAVE_THEME_ROLE_PROPERTY
#define COUCHWAVE_THEME_COLOR_PROPERTY(name, value) Q_PROPERTY(QColor name READ name NOTIFY changed)
    COUCHWAVE_THEME_DERIVED_COLORS(COUCHWAVE_THEME_COLOR_PROPERTY)
#undef COUCHWAVE_THEME_COLOR_PROPERTY
#define COUCHWAVE_THEME_ALPHA_PROPERTY(name, light, dark) Q_PROPERTY(qreal name READ name NOTIFY changed)
    COUCHWAVE_THEME_ALPHAS(COUCHWAVE_THEME_ALPHA_PROPERTY)
#undef COUCHWAVE_THEME_ALPHA_PROPERTY
#define COUCHWAVE_THEME_FIXED_COLOR_PROPERTY(name, value) Q_PROPERTY(QColor name READ name CONSTANT)
    COUCHWAVE_THEME_FIXED_COLORS(COUCHWAVE_THEME_FIXED_COLOR_PROPERTY)
#undef COUCHWAVE_THEME_FIXED_COLOR_PROPERTY
#define COUCHWAVE_THEME_METRIC_PROPERTY(name, value) Q_PROPERTY(qreal name READ name CONSTANT)
    COUCHWAVE_THEME_METRICS(COUCHWAVE_THEME_METRIC_PROPERTY)
#undef COUCHWAVE_THEME_METRIC_PROPERTY
public:
    ThemeController();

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

#define COUCHWAVE_THEME_ROLE_READ(name, light, dark) QColor name() const { return m_theme.colors.name; }
    COUCHWAVE_COLOR_ROLES(COUCHWAVE_THEME_ROLE_READ)
#undef COUCHWAVE_THEME_ROLE_READ
#define COUCHWAVE_THEME_COLOR_READ(name, value) QColor name() const { return value; }
    COUCHWAVE_THEME_DERIVED_COLORS(COUCHWAVE_THEME_COLOR_READ)
#undef COUCHWAVE_THEME_COLOR_READ
#define COUCHWAVE_THEME_ALPHA_READ(name, light, dark) qreal name() const { return themeAlphas(m_theme.brightness).name; }
    COUCHWAVE_THEME_ALPHAS(COUCHWAVE_THEME_ALPHA_READ)
#undef COUCHWAVE_THEME_ALPHA_READ
#define COUCHWAVE_THEME_FIXED_COLOR_READ(name, value) QColor name() const { return QColor::fromRgba(value); }
    COUCHWAVE_THEME_FIXED_COLORS(COUCHWAVE_THEME_FIXED_COLOR_READ)
#undef COUCHWAVE_THEME_FIXED_COLOR_READ
#define COUCHWAVE_THEME_METRIC_READ(name, value) qreal name() const { return kThemeMetrics.name; }
    COUCHWAVE_THEME_METRICS(COUCHWAVE_THEME_METRIC_READ)
#undef COUCHWAVE_THEME_METRIC_READ

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    QString m_themeMode = QStringLiteral("system");
    QColor m_accent;
    bool m_systemDark = false;
    std::optional<DynamicColors> m_dynamic;
    AppLocale m_locale = AppLocale::en;
    ThemeCache m_cache;
    Theme m_theme;
};

std::unique_ptr<ThemeController> createThemeController(StateContainer& container);
inline constexpr Provider<ThemeController> themeProvider{"themeProvider", &createThemeController};

} // namespace couchwave
