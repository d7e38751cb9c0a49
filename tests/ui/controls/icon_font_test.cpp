#include "ui/controls/icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QRawFont>
#include <QSet>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// The font is the one embedded at build time, and every icon the screens name is a glyph
// it draws, so no icon falls back to a box or to another font's character.
TEST(IconFont, EveryNamedIconIsAGlyphOfTheEmbeddedFont)
{
    ASSERT_TRUE(loadIconFont());
    const QRawFont font(QString::fromLatin1(kIconFontResource), 24);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), QString::fromLatin1(kIconFontFamily));
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(kIconFontFamily)));
    QSet<QString> names;
    for (const IconGlyph& icon : iconGlyphs()) {
        EXPECT_TRUE(font.supportsCharacter(QChar(icon.codePoint))) << icon.name;
        EXPECT_FALSE(names.contains(QString::fromLatin1(icon.name))) << icon.name;
        names.insert(QString::fromLatin1(icon.name));
    }
}

// QML reads each icon as a property of `Icons`; every one of them has its glyph.
TEST(IconFont, EveryIconPropertyHasAGlyph)
{
    IconSet icons;
    const QMetaObject* meta = icons.metaObject();
    int iconProperties = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstrcmp(property.name(), "family") == 0)
            continue;
        ++iconProperties;
        EXPECT_EQ(property.read(&icons).toString().size(), 1) << property.name();
    }
    EXPECT_EQ(iconProperties, int(iconGlyphs().size()));
}

} // namespace
} // namespace couchwave
