// Every character of the Japanese, Korean and Chinese tables has a glyph in the installed fonts
// (Noto CJK on a machine set up by scripts/setup), so none of them draws as a box.

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextLayout>

namespace couchwave {
namespace {

void collectTexts(const QJsonValue& value, QStringList& texts)
{
    if (value.isString()) {
        texts.append(value.toString());
    } else if (value.isObject()) {
        for (const QJsonValue& item : value.toObject())
            collectTexts(item, texts);
    }
}

QStringList tableTexts(const QString& tag)
{
    QFile file(QStringLiteral(COUCHWAVE_SOURCE_DIR "/assets/i18n/") + tag + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    collectTexts(QJsonDocument::fromJson(file.readAll()).object(), texts);
    return texts;
}

// Whether `character` draws with a real glyph. Laid out as a view lays text out, so the font's
// fallbacks take part; a character that no font has comes out as glyph 0 (the box).
bool hasGlyph(char32_t character, const QFont& font)
{
    QTextLayout layout(QString::fromUcs4(&character, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun& run : runs) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

class GlyphCoverage : public ::testing::TestWithParam<const char*>
{
};

TEST_P(GlyphCoverage, EveryCharacterOfTheTableHasAGlyph)
{
    const QString tag = QString::fromLatin1(GetParam());
    const QStringList texts = tableTexts(tag);
    ASSERT_FALSE(texts.isEmpty()) << "no table for " << GetParam();

    QSet<char32_t> characters;
    for (const QString& text : texts) {
        for (char32_t c : text.toUcs4()) {
            if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control && QChar::category(c) != QChar::Other_Format)
                characters.insert(c);
        }
    }
    // The application's font, as the views get it when they set none of their own.
    const QFont font = QGuiApplication::font();
    QStringList missing;
    for (char32_t c : characters) {
        if (!hasGlyph(c, font))
            missing.append(QStringLiteral("U+%1 %2").arg(uint(c), 4, 16, QLatin1Char('0')).arg(QString::fromUcs4(&c, 1)));
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " characters draw as boxes with " << font.family().toStdString()
                                   << " and its fallbacks: " << missing.mid(0, 20).join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(CjkTables, GlyphCoverage, ::testing::Values("ja", "ko", "zh-Hans", "zh-Hant"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        std::string name = param.param;
        std::erase(name, '-');
        return name;
    });

} // namespace
} // namespace couchwave
