#include "ui/controls/color_scheme.h"

#include <algorithm>
#include <cmath>

namespace couchwave {
namespace {

qreal channelLuminance(qreal c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

qreal luminance(const QColor& c)
{
    return 0.2126 * channelLuminance(c.redF()) + 0.7152 * channelLuminance(c.greenF())
        + 0.0722 * channelLuminance(c.blueF());
}

// The relative luminance of a perceptual lightness (CIE L*, 0 to 100).
qreal luminanceOfTone(qreal tone)
{
    const qreal f = (tone + 16) / 116;
    return tone > 8 ? f * f * f : tone / 903.3;
}

// A colour of the hue and (scaled) saturation given whose luminance is that of `tone`:
// tones, unlike HSL lightness, keep their contrast whatever the hue, so a yellow accent
// reads as well as a blue one.
QColor colorAtTone(int hue, qreal saturation, qreal tone)
{
    const qreal target = luminanceOfTone(tone);
    qreal low = 0;
    qreal high = 1;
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
    const int hue = hsl.hslHue() < 0 ? 0 : (hsl.hslHue() + hueShift) % 360;
    return colorAtTone(hue, std::clamp<qreal>(hsl.hslSaturationF() * saturation, 0.0, 1.0), tone);
}

QColor neutral(const QColor& seed, qreal tone)
{
    const QColor hsl = seed.toHsl();
    return colorAtTone(std::max(hsl.hslHue(), 0), std::min<qreal>(hsl.hslSaturationF(), 0.12), tone);
}

} // namespace

ColorScheme seedColorScheme(QColor seed, Brightness brightness)
{
    if (!seed.isValid())
        seed = QColor::fromRgba(kDefaultSeedColor);
    ColorScheme s;
    if (brightness == Brightness::light) {
        s.primary = tone(seed, 40);
        s.onPrimary = Qt::white;
        s.primaryContainer = tone(seed, 90);
        s.onPrimaryContainer = tone(seed, 12);
        s.secondary = tone(seed, 40, 0.35);
        s.tertiary = tone(seed, 40, 0.5, 60);
        s.surface = neutral(seed, 98);
        s.onSurface = neutral(seed, 11);
        s.surfaceVariant = neutral(seed, 90);
        s.outline = neutral(seed, 47);
        s.error = QColor(0xB3, 0x26, 0x1E);
        s.onError = Qt::white;
        s.errorContainer = QColor(0xF9, 0xDE, 0xDC);
        s.onErrorContainer = QColor(0x41, 0x0E, 0x0B);
        s.inverseSurface = neutral(seed, 19);
        s.onInverseSurface = neutral(seed, 95);
        // Darker than #4CAF50 and #FF9800, which read too faintly on a light surface.
        s.performed = QColor(0x1B, 0x5E, 0x20);
        s.ignored = QColor(0x9A, 0x4A, 0x00);
    } else {
        s.primary = tone(seed, 80);
        s.onPrimary = tone(seed, 20);
        s.primaryContainer = tone(seed, 30);
        s.onPrimaryContainer = tone(seed, 90);
        s.secondary = tone(seed, 80, 0.35);
        s.tertiary = tone(seed, 80, 0.5, 60);
        s.surface = neutral(seed, 7);
        s.onSurface = neutral(seed, 90);
        s.surfaceVariant = neutral(seed, 30);
        s.outline = neutral(seed, 60);
        s.error = QColor(0xF2, 0xB8, 0xB5);
        s.onError = QColor(0x60, 0x14, 0x10);
        s.errorContainer = QColor(0x8C, 0x1D, 0x18);
        s.onErrorContainer = QColor(0xF9, 0xDE, 0xDC);
        s.inverseSurface = neutral(seed, 90);
        s.onInverseSurface = neutral(seed, 19);
        s.performed = QColor(0x4C, 0xAF, 0x50);
        s.ignored = QColor(0xFF, 0x98, 0x00);
    }
    return s;
}

namespace {

// How strongly the page gradient tints the surface where it is strongest.
constexpr qreal kGradientTint = 0.10;
constexpr qreal kBottomBarAlphaLight = 0.6;
constexpr qreal kBottomBarAlphaDark = 0.5;
// The result badge's background: its text colour, faint.
constexpr qreal kBadgeAlphaLight = 0.12;
constexpr qreal kBadgeAlphaDark = 0.22;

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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blend(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

QColor bottomBarColor(const ColorScheme& s, Brightness brightness)
{
    return withAlpha(s.surfaceVariant, brightness == Brightness::dark ? kBottomBarAlphaDark : kBottomBarAlphaLight);
}

std::vector<TextOnBackground> textColorPairs(const ColorScheme& s, Brightness brightness)
{
    const QColor page = blend(withAlpha(s.primary, kGradientTint), s.surface);
    const QColor bar = blend(bottomBarColor(s, brightness), s.surface);
    const qreal badgeAlpha = brightness == Brightness::dark ? kBadgeAlphaDark : kBadgeAlphaLight;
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
        {"notice and tooltip", s.onInverseSurface, s.inverseSurface},
        {"flat button", s.primary, s.surface},
        {"approve button", QColor::fromRgba(kApproveColor), QColor::fromRgba(kOnApproveColor)},
        {"performed badge", s.performed, blend(withAlpha(s.performed, badgeAlpha), s.surface)},
        {"ignored badge", s.ignored, blend(withAlpha(s.ignored, badgeAlpha), s.surface)},
        {"failed badge", s.error, blend(withAlpha(s.error, badgeAlpha), s.surface)},
    };
}

std::vector<TextOnBackground> focusMarkPairs(const ColorScheme& s, Brightness brightness)
{
    const QColor page = blend(withAlpha(s.primary, kGradientTint), s.surface);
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
    return QColor::fromRgba(brightness == Brightness::dark ? kScrimDark : kScrimLight);
}

} // namespace couchwave
