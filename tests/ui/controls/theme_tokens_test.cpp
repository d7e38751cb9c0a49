// Transparencies are written once, in the theme's list (COUCHWAVE_THEME_ALPHAS): no QML file
// lays a colour at a number of its own, or picks a number by the theme's brightness.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct WrittenElsewhere
{
    const char* what;
    const char* pattern;
};

const WrittenElsewhere kRules[] = {
    {"a colour at a literal transparency", R"(Qt\.(alpha|rgba)\([^()]*(\([^()]*\)[^()]*)*,\s*[0-9.]+\s*\))"},
    {"a number chosen by the theme's brightness", R"(Theme\.dark\s*\?\s*[0-9.]+\s*:\s*[0-9.]+)"},
};

TEST(ThemeTokens, NoQmlFileWritesATransparencyOfItsOwn)
{
    int files = 0;
    QDirIterator it(QStringLiteral(COUCHWAVE_SOURCE_DIR "/app/ui"), {QStringLiteral("*.qml")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        for (const WrittenElsewhere& rule : kRules) {
            const QRegularExpressionMatch found = QRegularExpression(QString::fromLatin1(rule.pattern)).match(text);
            EXPECT_FALSE(found.hasMatch()) << it.fileName().toStdString() << " writes " << rule.what << ": "
                                           << found.captured().toStdString();
        }
    }
    EXPECT_GT(files, 50);
}

} // namespace
