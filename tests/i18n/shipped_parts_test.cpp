/*
 * Runs against the language parts the build produces rather than the test fixture, so every
 * shipped language is exercised. One test loads all languages twice and checks that each
 * non-English part is read once, names its own language in its own script, and carries the product
 * name and seven device types. The other checks that system and explicit tags resolve through
 * region and script to the right language.
 */
#include "i18n/translation_settings.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// The parts the build made from assets/i18n, where the application finds them.
std::unique_ptr<TranslationSettings> shippedSettings(QStringList systemLanguages = {})
{
    // The lambda captures the list by value, so the settings keep their own copy after this
    // function returns.
    return std::make_unique<TranslationSettings>(
        std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_BINARY_DIR "/share/couchwave/i18n")),
        [systemLanguages] { return systemLanguages; });
}

TEST(ShippedParts, EveryLanguageLoadsOnceAndNamesItself)
{
    const auto settings = shippedSettings();
    test::runTask(settings->loadAllTranslations());
    // The second call must not read any part again; the load counts below prove it.
    test::runTask(settings->loadAllTranslations());
    const QStringList ownNames = {"English", "العربية", "Čeština", "Deutsch", "Ελληνικά", "Español",
        "Suomi", "Français", "Bahasa Indonesia", "Italiano", "日本語", "한국어", "Nederlands", "Polski",
        "Português", "Română", "Русский", "Svenska", "Türkçe", "Українська", "简体中文", "繁體中文"};
    for (const AppLocale locale : allAppLocales()) {
        ASSERT_TRUE(settings->isLoaded(locale)) << localeTag(locale).toStdString();
        // English needs no part read, so its count stays zero; each other language is read once
        // across both calls.
        EXPECT_EQ(settings->parts().loadCount(locale), locale == AppLocale::en ? 0 : 1);
        test::runTask(settings->applyLocale(locale));
        const Translations t = settings->currentTranslations();
        EXPECT_EQ(t.locale(), locale);
        EXPECT_EQ(t.metadata().locale, locale);
        // ownNames is indexed by the enum's integer value, so its order has to follow the order of
        // AppLocale.
        EXPECT_EQ(t.settings().languageName(), ownNames[static_cast<int>(locale)]);
        EXPECT_EQ(t.app().appName(), QStringLiteral("Couchwave"));
        EXPECT_EQ(t.devices().deviceTypes().size(), 7);
        // The Mac label reads the same in every shipped language.
        EXPECT_EQ(settings->deviceTypeLabel(2), QStringLiteral("Mac"));
    }
}

TEST(ShippedParts, TagsPickTheirLanguage)
{
    const auto settings = shippedSettings({QStringLiteral("zh-TW")});

    // zh-TW names no script, yet it resolves to Traditional Chinese; the explicit Hans script
    // below outranks the CN region.
    EXPECT_EQ(test::runTask(settings->followSystemLocale()), AppLocale::zhHant);
    EXPECT_EQ(test::runTask(settings->applyLocaleTag(QStringLiteral("zh-Hans-CN"))), AppLocale::zhHans);
    EXPECT_EQ(test::runTask(settings->applyLocaleTag(QStringLiteral("de-AT"))), AppLocale::de);
    const Translations de = settings->currentTranslations();
    // German uses one word for both the delete text and the history clear text.
    EXPECT_EQ(de.common().delete_(), de.history().clear());
    EXPECT_EQ(de.devices().deviceTypes()[6], QStringLiteral("Dieses Gerät"));
}

} // namespace
} // namespace couchwave
