/*
 * Checks the layout and theme rules without a window: the compact-width threshold, the centred
 * content column, how the theme seed is chosen, the light and dark schemes built from a seed, and
 * the theme cache's limit of eight entries.
 */
#include "ui/controls/layout_rules.h"
#include "ui/controls/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace couchwave {
namespace {

TEST(LayoutRules, CompactBelowSevenHundred)
{
    EXPECT_TRUE(isCompactWidth(699.9));
    EXPECT_FALSE(isCompactWidth(700));
    // A NaN width counts as not compact.
    EXPECT_FALSE(isCompactWidth(std::nan("")));
}

TEST(LayoutRules, ContentColumnIsAtMostFiveHundredAndCentred)
{
    struct Case
    {
        qreal available, left, right;
        ContentWidth expected;
    };
    // Each case gives the available width, the left and right insets, then the expected width and
    // margins. With 700, 20 and 80, the 600 left between the insets holds a 500 column, and the
    // spare 100 adds 50 to each inset, giving 70 and 130. A width of 10 inside insets of 20 gives
    // a column of 0, never a negative one.
    const Case cases[] = {
        {1200, 0, 0, {500, 350, 350}},
        {300, 0, 0, {300, 0, 0}},
        {700, 20, 80, {500, 70, 130}},
        {std::numeric_limits<qreal>::infinity(), 10, 10, {500, 0, 0}},
        {10, 20, 20, {0, 20, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentWidthFor(c.available, c.left, c.right), c.expected) << c.available;
}

TEST(Theme, SeedIsTheAccentElseTheDynamicPrimaryElseTheDefaultBlue)
{
    // With neither an accent nor a dynamic colour, the seed is the default blue (21, 101, 192).
    EXPECT_EQ(themeSeed(std::nullopt, std::nullopt), QColor(21, 101, 192));
    DynamicColors dynamic;
    dynamic.primary = QColor(Qt::darkGreen);
    EXPECT_EQ(themeSeed(std::nullopt, dynamic), QColor(Qt::darkGreen));
    EXPECT_EQ(themeSeed(QColor(Qt::red), dynamic), QColor(Qt::red));
}

TEST(Theme, BrightnessesDifferAndErrorsStayRed)
{
    const ColorScheme light = seedColorScheme(QColor(21, 101, 192), Brightness::light);
    const ColorScheme dark = seedColorScheme(QColor(21, 101, 192), Brightness::dark);
    EXPECT_GT(light.surface.lightnessF(), 0.9);
    EXPECT_LT(dark.surface.lightnessF(), 0.1);
    EXPECT_GT(dark.primary.lightnessF(), light.primary.lightnessF());
    // The light scheme's primary keeps the seed's hue.
    EXPECT_EQ(light.primary.hslHue(), QColor(21, 101, 192).hslHue());
}

TEST(Theme, CacheHoldsEightAndTheNinthEmptiesIt)
{
    ThemeCache cache;
    const AppLocale locales[] = {AppLocale::en, AppLocale::de, AppLocale::fr, AppLocale::ja};
    for (const AppLocale locale : locales) {
        cache.themeFor(Brightness::light, std::nullopt, std::nullopt, locale);
        cache.themeFor(Brightness::dark, std::nullopt, std::nullopt, locale);
    }
    EXPECT_EQ(cache.size(), 8);
    cache.themeFor(Brightness::light, std::nullopt, std::nullopt, AppLocale::en);
    // A key that is already cached adds no build.
    EXPECT_EQ(cache.builds(), 8); // cached
    // A ninth distinct key, the ko locale, empties the full cache before it is stored, so the size
    // falls to 1 and the builds rise to 9.
    cache.themeFor(Brightness::light, std::nullopt, std::nullopt, AppLocale::ko);
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.builds(), 9);
}

} // namespace
} // namespace couchwave
