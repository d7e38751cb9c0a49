/*
 * Checks the English texts and the message formatting of the translation layer. Each test builds a
 * Translations object from a locale and a table, then compares plain texts, messages with values
 * filled in, and device-type lists with literal strings. The table test builds a partial table
 * from JSON over the English table and checks that missing keys fall back to English. One test
 * changes the process's default QLocale and puts it back at the end.
 */
#include "i18n/locale_parts.h"
#include "i18n/translation_settings.h"
#include "i18n/translations.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Every test that uses this helper reads the same English table, so the expected strings below are
// the English texts.
Translations english()
{
    return Translations(AppLocale::en, englishTable());
}

TEST(EnglishTexts, AnswerTextsAndMessages)
{
    const Translations en = english();
    EXPECT_EQ(en.common().cancel(), QStringLiteral("Cancel"));
    // The hint ends in a Unicode ellipsis character, not three dots, so the expected text is built
    // from UTF-8.
    EXPECT_EQ(en.mediaFolders().extensionsHint(), QString::fromUtf8("mp4, mkv, mp3 \u2026"));
    EXPECT_EQ(en.commandReceived().mute(QStringLiteral("Office Mac")), QStringLiteral("Mute command received from Office Mac"));
    EXPECT_EQ(en.commandFailed().playPause(QStringLiteral("Office Mac"), QStringLiteral("timeout")),
        QStringLiteral("Play / Pause command from Office Mac failed: timeout"));
    EXPECT_EQ(en.settings().resetWarning(),
        QStringLiteral("Warning:\n- Paired devices will be removed.\n- Settings will be reset to their defaults.\n\n"
                       "Restart the app for these changes to take effect."));
    // Texts equal to another key's are keys of their own.
    EXPECT_EQ(en.remote().play(), en.actions().play());
    EXPECT_EQ(en.files().all(), QStringLiteral("All"));
}

// The parameter order is alphabetical by value name and independent of where the text places each
// value, so callers never follow the text's wording.
TEST(Messages, TakeValuesInAlphabeticalOrder)
{
    const Translations en = english();
    // code before device, device before name, whatever order the text uses.
    EXPECT_EQ(en.pairing().failedWithError(3, QStringLiteral("Office Mac")),
        QStringLiteral("Office Mac: Pairing failed with error #3"));
    // The file name's own quotes are kept as they are, with no escaping, inside the quotes that
    // the text adds.
    EXPECT_EQ(en.commandSent().openFile(QStringLiteral("Kitchen"), QStringLiteral("a \"b\".mkv")),
        QStringLiteral("Opened \"a \"b\".mkv\" on Kitchen"));
    EXPECT_EQ(en.commandSent().openUrl(QStringLiteral("Kitchen"), QStringLiteral("https://x.y")),
        QStringLiteral("Opened https://x.y on Kitchen"));
    // An empty device name still fills its place, which leaves the text starting with ": ".
    EXPECT_EQ(en.pairing().requestDeclined(QString()), QStringLiteral(": Pairing request declined"));
}

// Arabic (Egypt) is chosen as a default locale whose number formatting uses other digits, so a
// message that formatted through the default locale would fail here.
TEST(Messages, WriteIntegersInPlainAsciiDigits)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const Translations en = english();
    EXPECT_EQ(en.pairing().failedWithError(12345, QStringLiteral("D")), QStringLiteral("D: Pairing failed with error #12345"));
    // Negative values keep a plain ASCII minus sign.
    EXPECT_EQ(en.pairing().failedWithError(-7, QStringLiteral("D")), QStringLiteral("D: Pairing failed with error #-7"));
    EXPECT_EQ(en.devices().portOptional(41286), QStringLiteral("Port is optional, default is 41286."));
    EXPECT_EQ(en.files().showingFirstFiles(1000000),
        QStringLiteral("Showing the first 1000000 files. Choose fewer folders or file extensions to see all files."));
    EXPECT_EQ(en.history().deletedPermanently(0), QStringLiteral("(0) Deleted permanently"));
    // Restores the saved locale so later tests are not affected; EXPECT failures do not stop the
    // test, so this line still runs after one of them fails.
    QLocale::setDefault(previous);
}

// Changing the returned list must not reach later calls, so each call hands out its own list of
// seven.
TEST(DeviceTypes, AreSevenFreshNamesPerCall)
{
    const Translations en = english();
    QStringList names = en.devices().deviceTypes();
    EXPECT_EQ(names, (QStringList{"Android", "iOS", "Mac", "Windows", "Linux", "Unknown", "This Device"}));
    names[2] = QStringLiteral("changed");
    names.append(QStringLiteral("extra"));
    EXPECT_EQ(en.devices().deviceTypes().size(), 7);
    EXPECT_EQ(en.devices().deviceTypes()[2], QStringLiteral("Mac"));
}

TEST(DeviceTypes, LabelIsTheEntryAtTheEnumIndex)
{
    // Kind follows the order of the list, so thisDevice is index 6 and beyond, at 7, is one past
    // the end.
    enum class Kind { android, ios, mac, windows, linux_, unknown, thisDevice, beyond };
    TranslationSettings settings(std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_I18N_FIXTURE_PARTS)));
    EXPECT_EQ(settings.deviceTypeLabel(Kind::thisDevice), QStringLiteral("This Device"));
    EXPECT_EQ(settings.deviceTypeLabel(Kind::mac), QStringLiteral("Mac"));
    EXPECT_THROW(settings.deviceTypeLabel(Kind::beyond), std::out_of_range);
    // A negative index is rejected the same way as one past the end.
    EXPECT_THROW(settings.deviceTypeLabel(-1), std::out_of_range);
}

// The German table sets only two keys; every other key comes from the English table passed as the
// fallback.
TEST(EnglishTable, FillsTheTableOfAPartialLanguage)
{
    const auto table = TranslationTable::fromJson(R"({"common": {"cancel": "Abbrechen"},
        "pairing": {"failedWithError": "{device} {code} {code}"}})", englishTable().get());
    const Translations partial(AppLocale::de, table);
    EXPECT_EQ(partial.common().cancel(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(partial.common().close(), QStringLiteral("Close"));
    // The German failedWithError text, which repeats {code}, is not used here: the English text
    // comes out.
    EXPECT_EQ(partial.pairing().failedWithError(1, QStringLiteral("D")), QStringLiteral("D: Pairing failed with error #1"));
    // JSON that is not an object is refused, and so is a table with no fallback table.
    EXPECT_THROW(TranslationTable::fromJson("[]", englishTable().get()), TranslationError);
    EXPECT_THROW(TranslationTable::fromJson("{}", nullptr), TranslationError);
}

} // namespace
} // namespace couchwave
