#pragma once

#include "core/app_locale.h"
#include "core/dynamic_colors.h"
#include "core/state_container.h"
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
    // The results of history entries: performed green, ignored orange.
    QColor performed;
    QColor ignored;

    bool operator==(const ColorScheme&) const = default;
};

ColorScheme seedColorScheme(QColor seed, Brightness brightness);

// The bottom bar's translucent colour over the page.
QColor bottomBarColor(const ColorScheme& scheme, Brightness brightness);

// The contrast ratio of two opaque colours (1 to 21), by relative luminance.
qreal contrastRatio(const QColor& a, const QColor& b);
// `top` drawn at its alpha over the opaque `bottom`.
QColor blend(const QColor& top, const QColor& bottom);

// A text colour over the background it is drawn on, by where the screens use the pair.
struct TextOnBackground
{
    const char* use;
    QColor text;
    QColor background;
};
// Every pair of colours the screens draw text (and icon glyphs) with.
std::vector<TextOnBackground> textColorPairs(const ColorScheme& scheme, Brightness brightness);
// Every keyboard focus mark over what it is drawn on (as `text`, the mark's colour): the ring
// of buttons, rows, check boxes and switches, and the action button's border.
std::vector<TextOnBackground> focusMarkPairs(const ColorScheme& scheme, Brightness brightness);

// The approve button's fill and content, in both themes.
inline constexpr QRgb kApproveColor = 0xff2e7d32;
inline constexpr QRgb kOnApproveColor = 0xffffffff;

// What a modal dialog, sheet or drawer lays over the page: it darkens the page in both
// themes (the style's own dim is a light grey in the dark theme).
inline constexpr QRgb kScrimLight = 0x99303030;
inline constexpr QRgb kScrimDark = 0x99000000;

// The named sizes of the screens, in logical pixels: spacing, the type scale and the
// sizes of the shared parts. QML reads them as `Theme.<name>`.
struct ThemeMetrics
{
    // Spacing.
    qreal spacingXs = 4;
    qreal spacingS = 8;
    qreal spacingM = 12;
    qreal spacingL = 16;
    qreal spacingXl = 24;
    // Type scale.
    qreal fontHeadline = 22;
    qreal fontTitle = 20;
    qreal fontTitleSmall = 18;
    qreal fontBody = 14;
    qreal fontLabel = 12;
    // Icons.
    qreal iconSize = 24;
    qreal iconSizeSmall = 20;
    // Shared parts.
    qreal sidePanelWidth = 220;
    qreal drawerMaxWidth = 300;
    // The bar across the top of a page.
    qreal topBarHeight = 56;
    qreal bottomBarHeight = 80;
    qreal navIndicatorWidth = 56;
    qreal navIndicatorHeight = 30;
    qreal actionButtonSize = 56;
    qreal dialogContentWidth = 372;
    qreal sheetMaxWidth = 440;
    qreal sheetRadius = 24;
    qreal noticeMaxWidth = 500;
    // A field's information tooltip.
    qreal hintMaxWidth = 300;
    qreal noticeRadius = 5;
    qreal focusRingWidth = 2;
    // Screens.
    // The layout rules' content column, one number for C++ and QML.
    qreal contentMaxWidth = kMaxContentWidth;
    qreal pairingCompactHeight = 550;
    qreal pairingIcon = 140;
    qreal pairingIconCompact = 80;
    qreal pairingButtonWidth = 280;
    qreal pairingButtonHeight = 100;
    qreal pairingButtonWidthCompact = 200;
    qreal pairingButtonHeightCompact = 70;
    qreal pairingButtonIcon = 40;
    qreal pairingButtonIconCompact = 28;
    qreal pickerSideMargin = 40;
    qreal pickerTallMargin = 80;
    qreal pickerTallWindow = 500;
    // The devices tab.
    qreal cardRadius = 16;
    qreal deviceRowIcon = 40;
    qreal dragHandleSize = 48;
    qreal dragElevation = 6;
    // The about page and the onboarding.
    qreal appIconSize = 256;
    qreal stepDotSize = 8;
    qreal stepDotActiveWidth = 24;
    qreal buttonMinHeight = 48;
    // The file browser.
    qreal fileBadgeSize = 40;
    // The accent colour dialog and the diagnostics page.
    qreal colorPickerWidth = 258;
    qreal colorSwatchSize = 30;
    qreal colorShadeSize = 22;
    qreal colorWheelSize = 200;
    qreal diagnosticsMaxWidth = 540;
    // The history tab.
    qreal chipHeight = 32;
    qreal chipRadius = 16;
    qreal selectionBarMaxWidth = 500;
    qreal selectionBarHeight = 56;
    qreal selectionBarRadius = 28;
    qreal emptyIconSize = 64;
    qreal badgeRadius = 10;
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

// The window's theme for QML (`Theme`): the theme mode and accent as set, the system's
// brightness, and the colours of the theme now in use.
class ThemeController : public QObject
{
    Q_OBJECT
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
    Q_PROPERTY(QColor approve READ approve CONSTANT)
    Q_PROPERTY(QColor onApprove READ onApprove CONSTANT)
    Q_PROPERTY(QColor noticeBackground READ noticeBackground NOTIFY changed)
    Q_PROPERTY(QColor noticeForeground READ noticeForeground NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor bottomBarBackground READ bottomBarBackground NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor performed READ performed NOTIFY changed)
    Q_PROPERTY(QColor ignored READ ignored NOTIFY changed)
#define COUCHWAVE_THEME_METRIC(name) Q_PROPERTY(qreal name READ name CONSTANT)
    COUCHWAVE_THEME_METRIC(spacingXs)
    COUCHWAVE_THEME_METRIC(spacingS)
    COUCHWAVE_THEME_METRIC(spacingM)
    COUCHWAVE_THEME_METRIC(spacingL)
    COUCHWAVE_THEME_METRIC(spacingXl)
    COUCHWAVE_THEME_METRIC(fontHeadline)
    COUCHWAVE_THEME_METRIC(fontTitle)
    COUCHWAVE_THEME_METRIC(fontTitleSmall)
    COUCHWAVE_THEME_METRIC(fontBody)
    COUCHWAVE_THEME_METRIC(fontLabel)
    COUCHWAVE_THEME_METRIC(iconSize)
    COUCHWAVE_THEME_METRIC(iconSizeSmall)
    COUCHWAVE_THEME_METRIC(sidePanelWidth)
    COUCHWAVE_THEME_METRIC(drawerMaxWidth)
    COUCHWAVE_THEME_METRIC(topBarHeight)
    COUCHWAVE_THEME_METRIC(bottomBarHeight)
    COUCHWAVE_THEME_METRIC(navIndicatorWidth)
    COUCHWAVE_THEME_METRIC(navIndicatorHeight)
    COUCHWAVE_THEME_METRIC(actionButtonSize)
    COUCHWAVE_THEME_METRIC(dialogContentWidth)
    COUCHWAVE_THEME_METRIC(sheetMaxWidth)
    COUCHWAVE_THEME_METRIC(sheetRadius)
    COUCHWAVE_THEME_METRIC(noticeMaxWidth)
    COUCHWAVE_THEME_METRIC(hintMaxWidth)
    COUCHWAVE_THEME_METRIC(noticeRadius)
    COUCHWAVE_THEME_METRIC(focusRingWidth)
    COUCHWAVE_THEME_METRIC(contentMaxWidth)
    COUCHWAVE_THEME_METRIC(pairingCompactHeight)
    COUCHWAVE_THEME_METRIC(pairingIcon)
    COUCHWAVE_THEME_METRIC(pairingIconCompact)
    COUCHWAVE_THEME_METRIC(pairingButtonWidth)
    COUCHWAVE_THEME_METRIC(pairingButtonHeight)
    COUCHWAVE_THEME_METRIC(pairingButtonWidthCompact)
    COUCHWAVE_THEME_METRIC(pairingButtonHeightCompact)
    COUCHWAVE_THEME_METRIC(pairingButtonIcon)
    COUCHWAVE_THEME_METRIC(pairingButtonIconCompact)
    COUCHWAVE_THEME_METRIC(pickerSideMargin)
    COUCHWAVE_THEME_METRIC(pickerTallMargin)
    COUCHWAVE_THEME_METRIC(pickerTallWindow)
    COUCHWAVE_THEME_METRIC(cardRadius)
    COUCHWAVE_THEME_METRIC(deviceRowIcon)
    COUCHWAVE_THEME_METRIC(dragHandleSize)
    COUCHWAVE_THEME_METRIC(dragElevation)
    COUCHWAVE_THEME_METRIC(appIconSize)
    COUCHWAVE_THEME_METRIC(stepDotSize)
    COUCHWAVE_THEME_METRIC(stepDotActiveWidth)
    COUCHWAVE_THEME_METRIC(buttonMinHeight)
    COUCHWAVE_THEME_METRIC(fileBadgeSize)
    COUCHWAVE_THEME_METRIC(colorPickerWidth)
    COUCHWAVE_THEME_METRIC(colorSwatchSize)
    COUCHWAVE_THEME_METRIC(colorShadeSize)
    COUCHWAVE_THEME_METRIC(colorWheelSize)
    COUCHWAVE_THEME_METRIC(diagnosticsMaxWidth)
    COUCHWAVE_THEME_METRIC(chipHeight)
    COUCHWAVE_THEME_METRIC(chipRadius)
    COUCHWAVE_THEME_METRIC(selectionBarMaxWidth)
    COUCHWAVE_THEME_METRIC(selectionBarHeight)
    COUCHWAVE_THEME_METRIC(selectionBarRadius)
    COUCHWAVE_THEME_METRIC(emptyIconSize)
    COUCHWAVE_THEME_METRIC(badgeRadius)
#undef COUCHWAVE_THEME_METRIC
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
    QColor approve() const { return QColor::fromRgba(kApproveColor); }
    QColor onApprove() const { return QColor::fromRgba(kOnApproveColor); }
    QColor noticeBackground() const { return m_theme.colors.inverseSurface; }
    QColor noticeForeground() const { return m_theme.colors.onInverseSurface; }
    QColor onPrimaryContainer() const { return m_theme.colors.onPrimaryContainer; }
    QColor bottomBarBackground() const;
    QColor scrim() const { return QColor::fromRgba(m_theme.brightness == Brightness::dark ? kScrimDark : kScrimLight); }
    QColor performed() const { return m_theme.colors.performed; }
    QColor ignored() const { return m_theme.colors.ignored; }

    qreal spacingXs() const { return kThemeMetrics.spacingXs; }
    qreal spacingS() const { return kThemeMetrics.spacingS; }
    qreal spacingM() const { return kThemeMetrics.spacingM; }
    qreal spacingL() const { return kThemeMetrics.spacingL; }
    qreal spacingXl() const { return kThemeMetrics.spacingXl; }
    qreal fontHeadline() const { return kThemeMetrics.fontHeadline; }
    qreal fontTitle() const { return kThemeMetrics.fontTitle; }
    qreal fontTitleSmall() const { return kThemeMetrics.fontTitleSmall; }
    qreal fontBody() const { return kThemeMetrics.fontBody; }
    qreal fontLabel() const { return kThemeMetrics.fontLabel; }
    qreal iconSize() const { return kThemeMetrics.iconSize; }
    qreal iconSizeSmall() const { return kThemeMetrics.iconSizeSmall; }
    qreal sidePanelWidth() const { return kThemeMetrics.sidePanelWidth; }
    qreal drawerMaxWidth() const { return kThemeMetrics.drawerMaxWidth; }
    qreal topBarHeight() const { return kThemeMetrics.topBarHeight; }
    qreal bottomBarHeight() const { return kThemeMetrics.bottomBarHeight; }
    qreal navIndicatorWidth() const { return kThemeMetrics.navIndicatorWidth; }
    qreal navIndicatorHeight() const { return kThemeMetrics.navIndicatorHeight; }
    qreal actionButtonSize() const { return kThemeMetrics.actionButtonSize; }
    qreal dialogContentWidth() const { return kThemeMetrics.dialogContentWidth; }
    qreal sheetMaxWidth() const { return kThemeMetrics.sheetMaxWidth; }
    qreal sheetRadius() const { return kThemeMetrics.sheetRadius; }
    qreal noticeMaxWidth() const { return kThemeMetrics.noticeMaxWidth; }
    qreal hintMaxWidth() const { return kThemeMetrics.hintMaxWidth; }
    qreal noticeRadius() const { return kThemeMetrics.noticeRadius; }
    qreal focusRingWidth() const { return kThemeMetrics.focusRingWidth; }
    qreal contentMaxWidth() const { return kThemeMetrics.contentMaxWidth; }
    qreal pairingCompactHeight() const { return kThemeMetrics.pairingCompactHeight; }
    qreal pairingIcon() const { return kThemeMetrics.pairingIcon; }
    qreal pairingIconCompact() const { return kThemeMetrics.pairingIconCompact; }
    qreal pairingButtonWidth() const { return kThemeMetrics.pairingButtonWidth; }
    qreal pairingButtonHeight() const { return kThemeMetrics.pairingButtonHeight; }
    qreal pairingButtonWidthCompact() const { return kThemeMetrics.pairingButtonWidthCompact; }
    qreal pairingButtonHeightCompact() const { return kThemeMetrics.pairingButtonHeightCompact; }
    qreal pairingButtonIcon() const { return kThemeMetrics.pairingButtonIcon; }
    qreal pairingButtonIconCompact() const { return kThemeMetrics.pairingButtonIconCompact; }
    qreal pickerSideMargin() const { return kThemeMetrics.pickerSideMargin; }
    qreal pickerTallMargin() const { return kThemeMetrics.pickerTallMargin; }
    qreal pickerTallWindow() const { return kThemeMetrics.pickerTallWindow; }
    qreal cardRadius() const { return kThemeMetrics.cardRadius; }
    qreal deviceRowIcon() const { return kThemeMetrics.deviceRowIcon; }
    qreal dragHandleSize() const { return kThemeMetrics.dragHandleSize; }
    qreal dragElevation() const { return kThemeMetrics.dragElevation; }
    qreal appIconSize() const { return kThemeMetrics.appIconSize; }
    qreal stepDotSize() const { return kThemeMetrics.stepDotSize; }
    qreal stepDotActiveWidth() const { return kThemeMetrics.stepDotActiveWidth; }
    qreal buttonMinHeight() const { return kThemeMetrics.buttonMinHeight; }
    qreal fileBadgeSize() const { return kThemeMetrics.fileBadgeSize; }
    qreal colorPickerWidth() const { return kThemeMetrics.colorPickerWidth; }
    qreal colorSwatchSize() const { return kThemeMetrics.colorSwatchSize; }
    qreal colorShadeSize() const { return kThemeMetrics.colorShadeSize; }
    qreal colorWheelSize() const { return kThemeMetrics.colorWheelSize; }
    qreal diagnosticsMaxWidth() const { return kThemeMetrics.diagnosticsMaxWidth; }
    qreal chipHeight() const { return kThemeMetrics.chipHeight; }
    qreal chipRadius() const { return kThemeMetrics.chipRadius; }
    qreal selectionBarMaxWidth() const { return kThemeMetrics.selectionBarMaxWidth; }
    qreal selectionBarHeight() const { return kThemeMetrics.selectionBarHeight; }
    qreal selectionBarRadius() const { return kThemeMetrics.selectionBarRadius; }
    qreal emptyIconSize() const { return kThemeMetrics.emptyIconSize; }
    qreal badgeRadius() const { return kThemeMetrics.badgeRadius; }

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
