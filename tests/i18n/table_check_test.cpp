/*
 * Runs the translation-check tool as a separate process over small tables written into a temporary
 * folder. It checks the exit code, the stamp file written only on success, and a piece of the
 * error report. Each case pairs a German table with an optional German allow list, while a shared
 * list exempts the first five device types. Two further tests check that a file named after a tag
 * not given in --tags is refused and that the shipped English table passes on its own.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// The English reference: two plain texts, one message with {device} and {code}, and a seven-item
// list. Each table under check is compared with its keys, kinds, placeholders and list lengths.
const char* const kEnglish = R"({
  "common": {"cancel": "Cancel", "ok": "OK"},
  "pairing": {"failedWithError": "{device}: Pairing failed with error #{code}"},
  "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "Unknown", "This Device"]}
}
)";

struct CheckCase
{
    const char* name;
    const char* table;     // the de.json under check
    // Keys listed here may keep their English text in German; without the list, German "OK" counts
    // as untranslated.
    const char* allowList; // allowed_english/de.txt, or nullptr
    bool passes;
    // Matched as a substring of the tool's stderr; nullptr skips this check.
    const char* complaint; // a part of the report
};

class TableCheck : public ::testing::TestWithParam<CheckCase>
{
protected:
    static void write(const QString& path, const char* text)
    {
        QFile file(path);
        // ASSERT in a void helper returns only from the helper, so a failed open leaves that file
        // unwritten while the test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

TEST_P(TableCheck, ReportsEveryViolation)
{
    const CheckCase& c = GetParam();
    QTemporaryDir dir;
    write(dir.filePath("en.json"), kEnglish);
    write(dir.filePath("de.json"), c.table);
    // all.txt exempts device types 0 to 4, which read the same in German; de.txt, when a case
    // gives one, exempts more keys.
    QDir(dir.path()).mkdir("allowed");
    write(dir.filePath("allowed/all.txt"), "devices.deviceTypes[0]\ndevices.deviceTypes[1]\n"
                                           "devices.deviceTypes[2]\ndevices.deviceTypes[3]\ndevices.deviceTypes[4]\n");
    if (c.allowList)
        write(dir.filePath("allowed/de.txt"), c.allowList);

    QProcess tool;
    // --tags lists the language tags a file may be named after; --stamp names the file whose
    // presence is checked below.
    tool.start(QStringLiteral(COUCHWAVE_I18N_TOOL),
        {"check", "--english", dir.filePath("en.json"), "--allow", dir.filePath("allowed"), "--tags", "de,fr",
            "--stamp", dir.filePath("stamp"), dir.filePath("de.json")});
    // A tool that hangs fails the test after thirty seconds instead of blocking the run.
    ASSERT_TRUE(tool.waitForFinished(30'000));
    const QString report = QString::fromUtf8(tool.readAllStandardError());
    // A zero exit must match the expected verdict, and the report is printed on a mismatch.
    EXPECT_EQ(tool.exitCode() == 0, c.passes) << report.toStdString();
    EXPECT_EQ(QFile::exists(dir.filePath("stamp")), c.passes);
    if (c.complaint) {
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.complaint))) << report.toStdString();
    }
}

// Keeps "OK" and the five shared device names in English, so it passes only when both allow lists
// are present.
const char* const kGood = R"({
  "common": {"cancel": "Abbrechen", "ok": "OK"},
  "pairing": {"failedWithError": "{device}: Kopplung mit Fehler #{code} fehlgeschlagen"},
  "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "Unbekannt", "Dieses Gerät"]}
})";

// Cases are named by the rule they break. The complaint is the text the report must contain, as in
// item 5 of deviceTypes counted from zero. The notJson table is cut off in the middle of an
// object.
INSTANTIATE_TEST_SUITE_P(Tables, TableCheck,
    ::testing::Values(
        CheckCase{"sound", kGood, "common.ok\n", true, nullptr},
        CheckCase{"missingKey", R"({"common": {"ok": "OK"},
            "pairing": {"failedWithError": "{device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "U", "D"]}})",
            "common.ok\n", false, "common.cancel: missing"},
        CheckCase{"wrongPlaceholder", R"({"common": {"cancel": "Abbrechen", "ok": "OK"},
            "pairing": {"failedWithError": "{name}: Kopplung mit Fehler #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "U", "D"]}})",
            "common.ok\n", false, "pairing.failedWithError: placeholders"},
        CheckCase{"repeatedPlaceholder", R"({"common": {"cancel": "Abbrechen", "ok": "OK"},
            "pairing": {"failedWithError": "{device} {device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "U", "D"]}})",
            "common.ok\n", false, "placeholders"},
        CheckCase{"strayBrace", R"({"common": {"cancel": "Abbrechen {", "ok": "OK"},
            "pairing": {"failedWithError": "{device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "U", "D"]}})",
            "common.ok\n", false, "common.cancel"},
        CheckCase{"leftInEnglish", kGood, nullptr, false, "common.ok: is left in English"},
        CheckCase{"listItemInEnglish", R"({"common": {"cancel": "Abbrechen", "ok": "OK"},
            "pairing": {"failedWithError": "{device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "Unknown", "D"]}})",
            "common.ok\n", false, "item 5 is left in English"},
        CheckCase{"shortList", R"({"common": {"cancel": "Abbrechen", "ok": "OK"},
            "pairing": {"failedWithError": "{device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac"]}})",
            "common.ok\n", false, "has 3 items"},
        CheckCase{"wrongKind", R"({"common": {"cancel": ["Abbrechen"], "ok": "OK"},
            "pairing": {"failedWithError": "{device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "U", "D"]}})",
            "common.ok\n", false, "common.cancel: is a list"},
        CheckCase{"extraKey", R"({"common": {"cancel": "Abbrechen", "ok": "OK", "more": "Mehr"},
            "pairing": {"failedWithError": "{device}: #{code}"},
            "devices": {"deviceTypes": ["Android", "iOS", "Mac", "Windows", "Linux", "U", "D"]}})",
            "common.ok\n", false, "common.more: not a key"},
        CheckCase{"unknownAllowance", kGood, "common.ok\ncommon.nothing\n", false, "common.nothing"},
        CheckCase{"notJson", "{\"common\": ", "common.ok\n", false, "not a JSON object"}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

// xx.json is an exact copy of the English table, so its name is the only fault: xx is not among
// the --tags.
TEST(TableCheckTags, RejectsAFileOfAnUnknownLanguage)
{
    QTemporaryDir dir;
    QFile en(dir.filePath("en.json"));
    ASSERT_TRUE(en.open(QIODevice::WriteOnly));
    en.write(kEnglish);
    en.close();
    QFile::copy(dir.filePath("en.json"), dir.filePath("xx.json"));
    QProcess tool;
    tool.start(QStringLiteral(COUCHWAVE_I18N_TOOL),
        {"check", "--english", dir.filePath("en.json"), "--tags", "de", dir.filePath("xx.json")});
    ASSERT_TRUE(tool.waitForFinished(30'000));
    EXPECT_NE(tool.exitCode(), 0);
}

// With no table file given, the tool checks the English table alone against the allow lists kept
// with the tool's sources.
TEST(TableCheckTags, ThePlainEnglishTableAloneIsSound)
{
    QProcess tool;
    tool.start(QStringLiteral(COUCHWAVE_I18N_TOOL),
        {"check", "--english", QStringLiteral(COUCHWAVE_SOURCE_DIR "/assets/i18n/en.json"), "--allow",
            QStringLiteral(COUCHWAVE_SOURCE_DIR "/tools/i18n/allowed_english")});
    ASSERT_TRUE(tool.waitForFinished(30'000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

} // namespace
} // namespace couchwave
