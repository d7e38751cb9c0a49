#pragma once

#include <QColor>

#include <vector>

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

// The scrim's colour for a brightness.
QColor scrimColor(Brightness brightness);

} // namespace couchwave
