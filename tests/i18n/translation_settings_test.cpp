/*
 * Exercises TranslationSettings over the fixture parts. English is there from the start; other
 * languages are read from their part on first use and kept, and the current language can differ
 * from the table shown while a load runs. The tests cover one read per language however many calls
 * ask for it, a later choice overriding a pending one, retrying after a missing part, an owner
 * destroyed mid-load, following system language tags, and translated messages that place their
 * values in their own order.
 */
#include "i18n/translation_settings.h"

#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// The fixture folder holds only a German part; every other language fails to load.
std::unique_ptr<TranslationSettings> makeSettings(QStringList systemLanguages = {})
{
    return std::make_unique<TranslationSettings>(
        std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_I18N_FIXTURE_PARTS)),
        [systemLanguages] { return systemLanguages; });
}

TEST(TranslationLoading, StartsWithEnglishOnly)
{
    const auto settings = makeSettings();
    EXPECT_EQ(settings->currentLocale(), AppLocale::en);
    EXPECT_TRUE(settings->isLoaded(AppLocale::en));
    EXPECT_FALSE(settings->isLoaded(AppLocale::de));
    EXPECT_FALSE(settings->followsSystemLocale());
    EXPECT_EQ(settings->currentTranslations().common().cancel(), QStringLiteral("Cancel"));
    // Building from parts that have not been loaded yet throws instead of reading the file.
    EXPECT_THROW(buildLoadedTranslations(AppLocale::de, settings->parts()), TranslationError);
}

TEST(TranslationLoading, LoadsALanguageOnceAndThenShowsIt)
{
    const auto settings = makeSettings();
    // The spy counts each translationsChanged emission from here on.
    QSignalSpy changed(settings.get(), &TranslationSettings::translationsChanged);
    test::runTask(settings->applyLocale(AppLocale::de));
    EXPECT_EQ(settings->currentLocale(), AppLocale::de);
    EXPECT_EQ(settings->currentTranslations().locale(), AppLocale::de);
    EXPECT_EQ(settings->currentTranslations().common().cancel(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(changed.count(), 1);

    // Applying, preloading and loading a language that is already loaded reuse its table, so the
    // German part is read only once.
    test::runTask(settings->applyLocale(AppLocale::en));
    test::runTask(settings->applyLocale(AppLocale::de));
    test::runTask(settings->preloadLocale(AppLocale::de));
    test::runTask(settings->loadLocale(AppLocale::de));
    EXPECT_EQ(settings->parts().loadCount(AppLocale::de), 1);
    EXPECT_EQ(settings->currentTranslations().common().cancel(), QStringLiteral("Abbrechen"));
}

TEST(TranslationLoading, ShowsEnglishOnlyWhileTheLanguageIsLoading)
{
    const auto settings = makeSettings();
    QSignalSpy changed(settings.get(), &TranslationSettings::translationsChanged);
    auto first = settings->applyLocale(AppLocale::de); // waits for the part's file
    // The first task has already begun the read, so German counts as loading while English stays
    // current.
    EXPECT_TRUE(settings->isLoading(AppLocale::de));
    EXPECT_EQ(settings->currentLocale(), AppLocale::en);

    // A second caller does not wait for the load in progress: German becomes current at
    // once and shows English until its part is there.
    auto second = settings->applyLocale(AppLocale::de);
    test::runTask(std::move(second));
    EXPECT_EQ(settings->currentLocale(), AppLocale::de);
    // Here the current language and the table shown differ: German is current, but the table is
    // still English.
    EXPECT_EQ(settings->currentTranslations().locale(), AppLocale::en);
    EXPECT_EQ(settings->currentTranslations().common().cancel(), QStringLiteral("Cancel"));
    // Kept so the check below can see a further notification once the first load finishes.
    const auto changesWhileLoading = changed.count();

    test::runTask(std::move(first));
    EXPECT_FALSE(settings->isLoading(AppLocale::de));
    EXPECT_EQ(settings->currentTranslations().common().cancel(), QStringLiteral("Abbrechen"));
    EXPECT_GT(changed.count(), changesWhileLoading); // told when the load finished
    // Both callers shared a single read of the German part.
    EXPECT_EQ(settings->parts().loadCount(AppLocale::de), 1);
}

TEST(TranslationLoading, ALaterChoiceWinsOverALanguageStillLoading)
{
    const auto settings = makeSettings();
    // The German load has only started; the English choice made meanwhile stays in force after it
    // ends, and the German table is still kept.
    auto german = settings->applyLocale(AppLocale::de);
    test::runTask(settings->applyLocale(AppLocale::en));
    test::runTask(std::move(german));
    EXPECT_EQ(settings->currentLocale(), AppLocale::en);
    EXPECT_TRUE(settings->isLoaded(AppLocale::de));
}

TEST(TranslationLoading, AMissingPartFailsTheCallAndCanBeRetried)
{
    const auto settings = makeSettings();
    // A failed load leaves English current and clears the loading mark, so a later call reads the
    // part again.
    EXPECT_THROW(test::runTask(settings->applyLocale(AppLocale::fr)), TranslationError);
    EXPECT_EQ(settings->currentLocale(), AppLocale::en);
    EXPECT_FALSE(settings->isLoading(AppLocale::fr));
    EXPECT_THROW(test::runTask(settings->loadLocale(AppLocale::fr)), TranslationError);
    // Failures are not cached: each of the two calls reads the part again.
    EXPECT_EQ(settings->parts().loadCount(AppLocale::fr), 2);
}

// A quit during the first start's loading of every language's name: what was still loading
// ends with an error and touches neither the gone owner nor its freed resources.
TEST(TranslationLoading, AnOwnerGoneWhileLoadingEndsTheLoadWithAnError)
{
    auto parts = std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_I18N_FIXTURE_PARTS));
    // The task is created while parts exists and run only after parts is destroyed.
    auto building = buildTranslations(AppLocale::de, *parts);
    parts.reset();
    EXPECT_THROW(test::runTask(std::move(building)), TranslationError);

    auto settings = makeSettings();
    auto loadingAll = settings->loadAllTranslations();
    // The same case for the whole settings object destroyed before loadAllTranslations runs.
    settings.reset();
    EXPECT_THROW(test::runTask(std::move(loadingAll)), TranslationError);
}

TEST(TranslationLoading, FollowsTheSystemLanguages)
{
    const auto settings = makeSettings({QStringLiteral("de-AT"), QStringLiteral("en-US")});
    // de-AT comes first in the list and resolves to German, ahead of en-US.
    EXPECT_EQ(test::runTask(settings->followSystemLocale()), AppLocale::de);
    EXPECT_TRUE(settings->followsSystemLocale());
    EXPECT_EQ(settings->currentTranslations().locale(), AppLocale::de);

    EXPECT_EQ(test::runTask(settings->applyLocaleTag(QStringLiteral("en-GB"))), AppLocale::en);
    // Choosing a tag explicitly stops following the system language.
    EXPECT_FALSE(settings->followsSystemLocale());
    // A tag that cannot be parsed resolves to English.
    EXPECT_EQ(test::runTask(settings->applyLocaleTag(QStringLiteral("nonsense!"))), AppLocale::en);
}

TEST(TranslationLoading, LoadedLanguageAnswersWithItsOwnMessages)
{
    const auto settings = makeSettings();
    test::runTask(settings->applyLocale(AppLocale::de));
    const Translations de = settings->currentTranslations();
    // The German text puts the code in the middle and the file name before the device; the
    // values still arrive in alphabetical order.
    EXPECT_EQ(de.pairing().failedWithError(42, QStringLiteral("Büro")),
        QStringLiteral("Büro: Kopplung mit Fehler #42 fehlgeschlagen"));
    EXPECT_EQ(de.commandSent().openFile(QStringLiteral("Küche"), QStringLiteral("film.mkv")),
        QStringLiteral("\"film.mkv\" auf Küche geöffnet"));
    // deviceTypeLabel reads the current table, here German.
    EXPECT_EQ(settings->deviceTypeLabel(6), QStringLiteral("Dieses Gerät"));
    EXPECT_EQ(de.devices().deviceTypes().size(), 7);
}

} // namespace
} // namespace couchwave
