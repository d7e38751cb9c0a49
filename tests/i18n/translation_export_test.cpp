/*
 * Checks exporting a language's table to a file. English is exported when no language is given,
 * German after it is loaded from the fixture parts, and failures raise TranslationExportError.
 * Each exported file must equal its source JSON byte for byte. A last test checks the suggested
 * file name, built from the product name and tag, and the source asset path of each language.
 */
#include "i18n/translation_export.h"
#include "i18n/translation_settings.h"

#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class TranslationExport : public ::testing::Test
{
protected:
    // The fixture parts hold only German, so exports of other non-English languages fail to load.
    TranslationSettings settings{std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_I18N_FIXTURE_PARTS))};
    QTemporaryDir dir;
};

TEST_F(TranslationExport, WritesTheEnglishAssetByteForByte)
{
    const QString target = dir.filePath(QStringLiteral("Couchwave (en).json"));
    // std::nullopt selects English, the same choice translationSourceAsset maps to en.json below.
    test::runTask(exportTranslationFile(settings, std::nullopt, target));
    EXPECT_EQ(readFile(target), readFile(QStringLiteral(COUCHWAVE_SOURCE_DIR "/assets/i18n/en.json")));
}

TEST_F(TranslationExport, WritesAnotherLanguagesAssetAfterLoadingIt)
{
    const QString target = dir.filePath(QStringLiteral("de.json"));
    test::runTask(exportTranslationFile(settings, AppLocale::de, target));
    // Byte equality with the fixture JSON means key order, spacing and escaping all match.
    EXPECT_EQ(readFile(target), readFile(QStringLiteral(COUCHWAVE_SOURCE_DIR "/tests/i18n/fixtures/de.json")));
}

TEST_F(TranslationExport, ReportsAFailureWithItsText)
{
    const QString target = dir.filePath(QStringLiteral("missing/folder/x.json"));
    // try/catch rather than EXPECT_THROW, so that the error's text can be checked as non-empty.
    try {
        test::runTask(exportTranslationFile(settings, AppLocale::en, target));
        FAIL() << "export into a missing folder succeeded";
    } catch (const TranslationExportError& e) {
        EXPECT_STRNE(e.what(), "");
    }
    // French has no fixture part, so the load fails and surfaces as an export error.
    EXPECT_THROW(test::runTask(exportTranslationFile(settings, AppLocale::fr, dir.filePath("fr.json"))),
        TranslationExportError);
}

TEST_F(TranslationExport, SuggestsTheProductNameAndTag)
{
    const Translations en = settings.currentTranslations();
    // The tag keeps its script subtag and case, as in zh-Hant.
    EXPECT_EQ(suggestedTranslationFileName(std::nullopt, en), QStringLiteral("Couchwave (en).json"));
    EXPECT_EQ(suggestedTranslationFileName(AppLocale::de, en), QStringLiteral("Couchwave (de).json"));
    EXPECT_EQ(suggestedTranslationFileName(AppLocale::zhHant, en), QStringLiteral("Couchwave (zh-Hant).json"));
    EXPECT_EQ(translationSourceAsset(std::nullopt), QStringLiteral("assets/i18n/en.json"));
    EXPECT_EQ(translationSourceAsset(AppLocale::zhHans), QStringLiteral("assets/i18n/zh-Hans.json"));
}

} // namespace
} // namespace couchwave
