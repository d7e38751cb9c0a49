#pragma once

#include <QColor>

#include <vector>

namespace couchwave {

enum class Brightness { light, dark };

// The accent colour used when neither the settings nor the system name one (#1565C0).
inline constexpr QRgb kDefaultSeedColor = 0xFF1565C0;

// Every colour role the screens paint with, once: its name (QML reads it as `Theme.<name>`),
// then how the light and the dark scheme derive it from `seed`. Material 2 (Qt 6.4) has no
// seed-generated scheme, so ours takes the seed's hue and saturation at fixed tones (`tone`,
// `neutral`: color_scheme.cpp, the one file that expands the two columns).
#define COUCHWAVE_COLOR_ROLES(X) \
    X(primary, tone(seed, 40), tone(seed, 80)) \
    X(onPrimary, QColor(Qt::white), tone(seed, 20)) \
    X(primaryContainer, tone(seed, 90), tone(seed, 30)) \
    X(onPrimaryContainer, tone(seed, 12), tone(seed, 90)) \
    X(secondary, tone(seed, 40, 0.35), tone(seed, 80, 0.35)) \
    X(tertiary, tone(seed, 40, 0.5, 60), tone(seed, 80, 0.5, 60)) \
    X(surface, neutral(seed, 98), neutral(seed, 7)) \
    X(onSurface, neutral(seed, 11), neutral(seed, 90)) \
    X(surfaceVariant, neutral(seed, 90), neutral(seed, 30)) \
    X(outline, neutral(seed, 47), neutral(seed, 60)) \
    X(error, QColor(0xB3, 0x26, 0x1E), QColor(0xF2, 0xB8, 0xB5)) \
    X(onError, QColor(Qt::white), QColor(0x60, 0x14, 0x10)) \
    X(errorContainer, QColor(0xF9, 0xDE, 0xDC), QColor(0x8C, 0x1D, 0x18)) \
    X(onErrorContainer, QColor(0x41, 0x0E, 0x0B), QColor(0xF9, 0xDE, 0xDC)) \
    /* The notice colours: an inverted surface that stands out on either brightness. */ \
    X(noticeBackground, neutral(seed, 19), neutral(seed, 90)) \
    X(noticeForeground, neutral(seed, 95), neutral(seed, 19)) \
    /* The results of history entries: performed green, ignored orange; in the light theme */ \
    /* darker than #4CAF50 and #FF9800, which read too faintly on a light surface. */ \
    X(performed, QColor(0x1B, 0x5E, 0x20), QColor(0x4C, 0xAF, 0x50)) \
    X(ignored, QColor(0x9A, 0x4A, 0x00), QColor(0xFF, 0x98, 0x00))

// The roles of one theme.
struct ColorScheme
{
#define COUCHWAVE_COLOR_ROLE_FIELD(name, light, dark) QColor name;
    COUCHWAVE_COLOR_ROLES(COUCHWAVE_COLOR_ROLE_FIELD)
#undef COUCHWAVE_COLOR_ROLE_FIELD

    bool operator==(const ColorScheme&) const = default;
};

// Every transparency a colour is laid at, once: its name (QML reads it as `Theme.<name>`),
// then its alpha in the light and in the dark theme.
#define COUCHWAVE_THEME_ALPHAS(X) \
    /* The page gradient's tints of the primary, secondary and tertiary colours. */ \
    X(gradientPrimaryAlpha, 0.10, 0.10) \
    X(gradientSecondaryAlpha, 0.04, 0.06) \
    X(gradientTertiaryAlpha, 0.02, 0.03) \
    /* The bottom bar's surface variant over the page. */ \
    X(bottomBarAlpha, 0.6, 0.5) \
    /* A history result badge's background: its text colour, faint. */ \
    X(badgeAlpha, 0.12, 0.22) \
    /* A selected history row: the primary colour over the surface. */ \
    X(selectionAlpha, 0.16, 0.24) \
    /* A disabled action button's fill: the text colour, as Material's disabled containers. */ \
    X(disabledContainerAlpha, 0.12, 0.12) \
    /* The page gradient behind the side panel, a little fainter than beside it. */ \
    X(sidePanelBackdropAlpha, 0.95, 0.93) \
    /* The side panel's edge and a settings card's border: the outline colour. */ \
    X(dividerAlpha, 0.5, 0.5) \
    X(cardBorderAlpha, 0.3, 0.3)

// The transparencies of one theme.
struct ThemeAlphas
{
#define COUCHWAVE_THEME_ALPHA_FIELD(name, light, dark) qreal name;
    COUCHWAVE_THEME_ALPHAS(COUCHWAVE_THEME_ALPHA_FIELD)
#undef COUCHWAVE_THEME_ALPHA_FIELD
};

constexpr ThemeAlphas themeAlphas(Brightness brightness)
{
#define COUCHWAVE_THEME_ALPHA_LIGHT(name, light, dark) .name = light,
#define COUCHWAVE_THEME_ALPHA_DARK(name, light, dark) .name = dark,
    return brightness == Brightness::dark ? ThemeAlphas{COUCHWAVE_THEME_ALPHAS(COUCHWAVE_THEME_ALPHA_DARK)}
                                          : ThemeAlphas{COUCHWAVE_THEME_ALPHAS(COUCHWAVE_THEME_ALPHA_LIGHT)};
#undef COUCHWAVE_THEME_ALPHA_LIGHT
#undef COUCHWAVE_THEME_ALPHA_DARK
}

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

// The scrim's colour for a brightness.
QColor scrimColor(Brightness brightness);

} // namespace couchwave
