/*
 * Derives a light or a dark colour scheme from one seed colour and lists the colour pairs the
 * screens draw, so that contrastRatio can check each pair. Each role keeps the seed's hue and a
 * scaled saturation, and bisection finds the HSL lightness that gives the role's fixed perceptual
 * tone. seedColorScheme expands the header's role table for one brightness. textColorPairs and
 * focusMarkPairs take a scheme and a brightness separately and read alphas from
 * themeAlphas(brightness). They flatten each translucent layer over the surface with blend,
 * because luminance ignores alpha.
 */
#include "ui/controls/color_scheme.h"

#include <algorithm>
#include <cmath>

namespace couchwave {
namespace {

// Linearises one sRGB channel in 0 to 1 as the WCAG relative-luminance formula does: a straight
// line below the threshold and a 2.4 power above it. For example, 0.5 gives (0.555 / 1.055)^2.4 ≈
// 0.214.
qreal channelLuminance(qreal c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance, from 0 for black to 1 for white, as the weighted sum of the linear channels.
// Alpha plays no part, so a translucent colour must be blended onto an opaque one first.
qreal luminance(const QColor& c)
{
    return 0.2126 * channelLuminance(c.redF()) + 0.7152 * channelLuminance(c.greenF())
        + 0.0722 * channelLuminance(c.blueF());
}

// The relative luminance of a perceptual lightness (CIE L*, 0 to 100).
qreal luminanceOfTone(qreal tone)
{
    // Inverts CIE L*: above tone 8 the cube branch applies, and tone 50 gives f = 66 / 116 ≈ 0.569
    // and a luminance of about 0.184. Both branches give about 0.00886 at tone 8, so the curve has
    // no jump.
    const qreal f = (tone + 16) / 116;
    return tone > 8 ? f * f * f : tone / 903.3;
}

// A colour of the hue and (scaled) saturation given whose luminance is that of `tone`:
// tones, unlike HSL lightness, keep their contrast whatever the hue, so a yellow accent
// reads as well as a blue one.
QColor colorAtTone(int hue, qreal saturation, qreal tone)
{
    // Bisects HSL lightness for the target luminance; at a fixed hue and saturation no channel
    // falls as lightness rises, so luminance only grows and the bracket stays valid.
    const qreal target = luminanceOfTone(tone);
    qreal low = 0;
    qreal high = 1;
    // Thirty halvings shrink the 0 to 1 bracket to about 1e-9, far below what a colour channel can
    // store. A target of 0 or 1 drives the result to the matching end.
    for (int i = 0; i < 30; ++i) {
        const qreal mid = (low + high) / 2;
        if (luminance(QColor::fromHslF(hue / 360.0, saturation, mid)) < target)
            low = mid;
        else
            high = mid;
    }
    return QColor::fromHslF(hue / 360.0, saturation, (low + high) / 2);
}

// A colour of the seed's hue at a tone; `saturation` scales the seed's own.
QColor tone(const QColor& seed, qreal tone, qreal saturation = 1.0, int hueShift = 0)
{
    const QColor hsl = seed.toHsl();
    // A grey seed has hue -1, so 0 is used; its saturation is 0, so the hue no longer matters. The
    // shift wraps around, so hue 330 shifted by 60 becomes 30.
    const int hue = hsl.hslHue() < 0 ? 0 : (hsl.hslHue() + hueShift) % 360;
    // The saturation is the seed's own times the factor, clamped to 0 to 1: a seed saturation of
    // 0.8 at 0.35 gives 0.28.
    return colorAtTone(hue, std::clamp<qreal>(hsl.hslSaturationF() * saturation, 0.0, 1.0), tone);
}

// Neutral roles keep the seed's hue but cap saturation at 0.12, so surfaces and text lean only
// faintly toward the accent; a grey seed's hue of -1 becomes 0.
QColor neutral(const QColor& seed, qreal tone)
{
    const QColor hsl = seed.toHsl();
    return colorAtTone(std::max(hsl.hslHue(), 0), std::min<qreal>(hsl.hslSaturationF(), 0.12), tone);
}

} // namespace

ColorScheme seedColorScheme(QColor seed, Brightness brightness)
{
    // An invalid colour, such as one from an unset setting, falls back to the default accent, so
    // every role is always derived from a real hue.
    if (!seed.isValid())
        seed = QColor::fromRgba(kDefaultSeedColor);
    ColorScheme s;
// Each X(name, light, dark) entry becomes an assignment that evaluates its expression here. The
// expression refers to this function's parameter `seed` and to the local helpers tone and neutral,
// so renaming either would break the expansion.
#define COUCHWAVE_COLOR_ROLE_LIGHT(name, light, dark) s.name = light;
#define COUCHWAVE_COLOR_ROLE_DARK(name, light, dark) s.name = dark;
    if (brightness == Brightness::light) {
        COUCHWAVE_COLOR_ROLES(COUCHWAVE_COLOR_ROLE_LIGHT)
    } else {
        COUCHWAVE_COLOR_ROLES(COUCHWAVE_COLOR_ROLE_DARK)
    }
#undef COUCHWAVE_COLOR_ROLE_LIGHT
#undef COUCHWAVE_COLOR_ROLE_DARK
    return s;
}

namespace {

// Takes the colour by value and returns the copy with the new alpha, leaving the caller's colour
// unchanged.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Adding 0.05 keeps the ratio finite for black. White on black gives 1.05 / 0.05 = 21, equal
    // colours give 1, and the argument order does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blend(const QColor& top, const QColor& bottom)
{
    // Straight alpha compositing per channel; the result is opaque and bottom's own alpha is
    // ignored. A red of 1.0 at alpha 0.1 over a red of 0.2 gives 0.1 + 0.18 = 0.28.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

QColor bottomBarColor(const ColorScheme& s, Brightness brightness)
{
    // The surface variant at the bottom-bar alpha: 0.6 in the light theme and 0.5 in the dark.
    return withAlpha(s.surfaceVariant, themeAlphas(brightness).bottomBarAlpha);
}

std::vector<TextOnBackground> textColorPairs(const ColorScheme& s, Brightness brightness)
{
    // The page gradient is at its strongest where it tints the surface with the primary colour.
    const QColor page = blend(withAlpha(s.primary, themeAlphas(brightness).gradientPrimaryAlpha), s.surface);
    // The bar is flattened over the plain surface, not over the gradient page beneath it.
    const QColor bar = blend(bottomBarColor(s, brightness), s.surface);
    // Each history badge's background is its own text colour at this alpha over the surface.
    const qreal badgeAlpha = themeAlphas(brightness).badgeAlpha;
    return {
        {"text on the surface", s.onSurface, s.surface},
        {"muted text on the surface", s.outline, s.surface},
        {"destructive row on the surface", s.error, s.surface},
        {"text on the page gradient", s.onSurface, page},
        {"selected destination on the page gradient", s.primary, page},
        {"server warning on the page gradient", s.error, page},
        {"bottom bar label", s.onSurface, bar},
        {"selected bottom bar icon", s.onPrimaryContainer, s.primaryContainer},
        {"filled button", s.onPrimary, s.primary},
        {"action button", s.onPrimaryContainer, s.primaryContainer},
        {"alert button", s.onError, s.error},
        {"alert sheet and error notice", s.onErrorContainer, s.errorContainer},
        {"notice and tooltip", s.noticeForeground, s.noticeBackground},
        {"flat button", s.primary, s.surface},
        {"approve button", QColor::fromRgba(kApproveColor), QColor::fromRgba(kOnApproveColor)},
        {"performed badge", s.performed, blend(withAlpha(s.performed, badgeAlpha), s.surface)},
        {"ignored badge", s.ignored, blend(withAlpha(s.ignored, badgeAlpha), s.surface)},
        {"failed badge", s.error, blend(withAlpha(s.error, badgeAlpha), s.surface)},
    };
}

std::vector<TextOnBackground> focusMarkPairs(const ColorScheme& s, Brightness brightness)
{
    // The same page and bar backgrounds as textColorPairs, so the focus ring is checked against
    // what the text lies on.
    const QColor page = blend(withAlpha(s.primary, themeAlphas(brightness).gradientPrimaryAlpha), s.surface);
    const QColor bar = blend(bottomBarColor(s, brightness), s.surface);
    return {
        {"focus ring on the surface (rows, dialogs, check boxes, switches)", s.primary, s.surface},
        {"focus ring on the page gradient", s.primary, page},
        {"focus ring on the bottom bar", s.primary, bar},
        {"focus ring around a remote button", s.primary, s.surfaceVariant},
        {"focus ring on an alert sheet", s.primary, s.errorContainer},
        {"action button's focus border", s.onPrimaryContainer, s.primaryContainer},
    };
}

QColor scrimColor(Brightness brightness)
{
    // Any brightness other than dark takes the light scrim.
    return QColor::fromRgba(brightness == Brightness::dark ? kScrimDark : kScrimLight);
}

} // namespace couchwave
