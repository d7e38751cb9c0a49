#include "ui/controls/theme.h"

#include <QColor>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

constexpr qreal kTextContrast = 4.5;
// What a focus mark, as any part of a control that must be seen, needs against its background.
constexpr qreal kFocusMarkContrast = 3.0;

const QColor kSeeds[] = {QColor::fromRgba(kDefaultSeedColor), QColor(0xFF, 0xEB, 0x3B), QColor(0x4C, 0xAF, 0x50),
    QColor(0xF4, 0x43, 0x36), QColor(0x9C, 0x27, 0xB0), QColor(0x00, 0xBC, 0xD4), QColor(0xFF, 0x98, 0x00),
    QColor(0x60, 0x7D, 0x8B)};

// Each pair of a table over its background, in both themes and for every seed.
void expectEveryPairAtLeast(std::vector<TextOnBackground> (*pairs)(const ColorScheme&, Brightness), qreal least)
{
    for (const QColor& seed : kSeeds) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            const ColorScheme scheme = seedColorScheme(seed, brightness);
            for (const TextOnBackground& pair : pairs(scheme, brightness)) {
                EXPECT_GE(contrastRatio(pair.text, pair.background), least)
                    << pair.use << " with seed " << seed.name().toStdString()
                    << (brightness == Brightness::dark ? " (dark)" : " (light)") << ": "
                    << pair.text.name().toStdString() << " on " << pair.background.name().toStdString();
            }
        }
    }
}

TEST(ThemeContrast, RatioMatchesKnownPairs)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_EQ(blend(QColor(255, 0, 0, 0), Qt::blue), QColor(Qt::blue));
}

// Every text colour of the screens over its background, in both themes, for the default
// seed and for accents across the colour wheel.
TEST(ThemeContrast, EveryTextPairReadsInBothThemesForAnySeed)
{
    expectEveryPairAtLeast(textColorPairs, kTextContrast);
}

TEST(ThemeContrast, EveryFocusMarkStandsOutInBothThemesForAnySeed)
{
    expectEveryPairAtLeast(focusMarkPairs, kFocusMarkContrast);
}

} // namespace
} // namespace couchwave
