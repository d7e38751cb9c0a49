/*
 * Checks that every text of the Japanese, Korean, Simplified Chinese and Traditional Chinese
 * tables renders with real glyphs. Each language's JSON file is walked for all of its string
 * values. Each string is laid out with the application's font, and any glyph index 0 in the result
 * counts as missing.
 */
#include <QFile>
#include <QGlyphRun>
#include <QJsonArray>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace couchwave {
namespace {

// Gathers every string value of the JSON tree depth-first; object keys are not collected, and
// numbers, booleans and nulls are skipped.
void collectTexts(const QJsonValue& value, QStringList& out)
{
    if (value.isString())
        out.append(value.toString());
    else if (value.isObject())
        for (const QJsonValue& child : value.toObject())
            collectTexts(child, out);
    else if (value.isArray())
        for (const QJsonValue& child : value.toArray())
            collectTexts(child, out);
}

// How many glyphs of `text` the application's font, with the system's fallbacks, draws as
// the missing-glyph box.
int missingGlyphs(const QString& text)
{
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    // glyphRuns reads only laid-out lines, so lines are created until the layout runs out of text.
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const auto indexes = run.glyphIndexes();
        // Glyph index 0 is the missing-glyph box; a run with indexes {12, 0, 0} adds 2.
        missing += int(std::count(indexes.begin(), indexes.end(), 0u));
    }
    return missing;
}

class CjkTexts : public ::testing::TestWithParam<const char*>
{
};

// Every text of the language's table renders with real glyphs (the Noto CJK fonts).
TEST_P(CjkTexts, RenderWithoutMissingGlyphs)
{
    QFile file(QStringLiteral(COUCHWAVE_SOURCE_DIR "/assets/i18n/%1.json").arg(QLatin1String(GetParam())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam();
    QStringList texts;
    collectTexts(QJsonDocument::fromJson(file.readAll()).object(), texts);
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        // Newlines are removed first, so that only drawn characters are counted.
        EXPECT_EQ(missingGlyphs(QString(text).remove(QLatin1Char('\n'))), 0) << GetParam() << ": " << text.toStdString();
    }
}

// Test names may hold only letters, digits and underscores, so zh-Hans and zh-Hant become zhHans
// and zhHant; the other codes keep their names.
INSTANTIATE_TEST_SUITE_P(Languages, CjkTexts, ::testing::Values("ja", "ko", "zh-Hans", "zh-Hant"),
    [](const auto& info) { return std::string(info.param) == "zh-Hans" ? std::string("zhHans")
                               : std::string(info.param) == "zh-Hant" ? std::string("zhHant")
                                                                      : std::string(info.param); });

} // namespace
} // namespace couchwave
