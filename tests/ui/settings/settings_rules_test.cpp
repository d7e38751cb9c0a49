/*
 * Table-driven tests for the settings helpers. They check splitting and cleaning of file
 * extensions, parsing and clamping of history depth, folder titles, when a device name is applied,
 * accent colour kinds and fallbacks, and parsing of the network form. Each helper is called with
 * plain values and needs no window or notifier instance, so every case checks one input against
 * one stored or shown result.
 */
#include "core/settings_notifier.h"
#include "ui/settings/settings_rules.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// One row: the raw prompt text and the list expected to be stored once splitting and cleaning have
// both run.
struct ExtensionCase
{
    const char* text;
    QStringList stored;
};

class FileExtensionPrompt : public testing::TestWithParam<ExtensionCase>
{
};

// The prompt splits, the setter cleans: together they give what is stored.
TEST_P(FileExtensionPrompt, SplitsAtBlanksAndCommasAndKeepsEachExtensionOnce)
{
    const ExtensionCase& c = GetParam();
    // Traced on the first row: ".MP4, mkv,, mp4 .Mkv" breaks into pieces whose leading dots and
    // case are dropped. The empty piece between the two commas vanishes, and the later "mp4" and
    // "Mkv" repeat earlier entries, so only "mp4", "mkv" remain in first-seen order.
    EXPECT_EQ(SettingsNotifier::cleanExtensions(splitFileExtensions(QString::fromUtf8(c.text))), c.stored);
}

// The last two rows show that empty text, or text made only of separators, stores an empty list
// rather than failing.
INSTANTIATE_TEST_SUITE_P(Cases, FileExtensionPrompt,
    testing::Values(ExtensionCase{".MP4, mkv,, mp4 .Mkv", {"mp4", "mkv"}},
        ExtensionCase{"mp3\n..flac\t ogg", {"mp3", "flac", "ogg"}}, ExtensionCase{"", {}},
        ExtensionCase{" , ,", {}}));

struct DepthCase
{
    const char* text;
    // std::nullopt means the text is refused and nothing is stored.
    std::optional<int> stored;
};

class HistoryDepthPrompt : public testing::TestWithParam<DepthCase>
{
};

TEST_P(HistoryDepthPrompt, ClampsEveryIntegerAndIgnoresTheRest)
{
    const DepthCase& c = GetParam();
    EXPECT_EQ(parseHistoryDepth(QString::fromLatin1(c.text)), c.stored);
}

// Below 10, including "-3", the depth becomes 10, and above 1000 it becomes 1000. That holds even
// for "5000000000", which is beyond the range of a 32-bit int. Empty text or trailing letters such
// as "12a" give std::nullopt.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryDepthPrompt,
    testing::Values(DepthCase{"5", 10}, DepthCase{"10", 10}, DepthCase{"250", 250}, DepthCase{"5000", 1000},
        DepthCase{"5000000000", 1000}, DepthCase{"-3", 10}, DepthCase{"", std::nullopt},
        DepthCase{"12a", std::nullopt}));

TEST(SettingsRules, AFolderIsTitledByItsLastComponentOrElseItsWholePath)
{
    // A trailing slash or the bare root leaves no last component, so the whole path is the title.
    // A single relative name is its own title.
    const std::vector<std::pair<QString, QString>> cases{{"/home/ada/Videos", "Videos"}, {"/srv/media/", "/srv/media/"},
        {"/", "/"}, {"Films", "Films"}};
    for (const auto& [path, title] : cases)
        EXPECT_EQ(folderTitle(path), title) << path.toStdString();
}

TEST(SettingsRules, TheSameNameRestartsNothingWhileTheServerRuns)
{
    struct Case
    {
        const char* text;
        bool serverRunning;
        bool applied;
    };
    // Against the current name "Desk": the same name is refused while the server runs but applied
    // when it is stopped. A different name is applied even while it runs, and empty text is never
    // applied.
    const Case cases[]{{"Desk", true, false}, {"Desk", false, true}, {"Den", true, true}, {"", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(shouldApplyDeviceName(QString::fromLatin1(c.text), QStringLiteral("Desk"), c.serverRunning), c.applied)
            << c.text << " " << c.serverRunning;
    }
}

TEST(SettingsRules, TheAccentTileNamesTheColourItShows)
{
    // No colour gives the dynamic kind, one fixed value counts as standard, and any other value is
    // custom.
    EXPECT_EQ(accentKind(std::nullopt), AccentKind::dynamic);
    EXPECT_EQ(accentKind(QColor::fromRgba(0xff1565c0)), AccentKind::standard);
    EXPECT_EQ(accentKind(QColor::fromRgba(0xff2e7d32)), AccentKind::custom);
    EXPECT_EQ(effectiveAccent(std::nullopt, std::nullopt), QColor::fromRgba(0xff1565c0));
    EXPECT_EQ(effectiveAccent(std::nullopt, QColor(Qt::red)), QColor(Qt::red));
    EXPECT_EQ(effectiveAccent(QColor(Qt::green), QColor(Qt::red)), QColor(Qt::green));
}

struct NetworkCase
{
    // Only labels the generated test. The three fields after it are the raw port, group and range
    // texts.
    const char* name;
    const char* port;
    const char* group;
    const char* range;
    NetworkFormValues values;
};

class NetworkDialogForm : public testing::TestWithParam<NetworkCase>
{
};

TEST_P(NetworkDialogForm, ReplacesMalformedPortsAndRefusesOnlyAMalformedRange)
{
    const NetworkCase& c = GetParam();
    EXPECT_EQ(parseNetworkForm(QString::fromLatin1(c.port), QString::fromLatin1(c.group), QString::fromLatin1(c.range)),
        c.values);
}

// Builds an expected result, with the range empty and valid unless given.
NetworkFormValues values(int port, const char* group, std::optional<int> multicastPort, const char* range = "",
    bool rangeValid = true)
{
    return {port, QString::fromLatin1(group), multicastPort, QString::fromLatin1(range), rangeValid};
}

// An empty, zero or too large port falls back to 41286, and blanks around a port are trimmed. A
// ":port" suffix on the group becomes the multicast port only when it is a number in range;
// otherwise the group stays without a port, and ":x" leaves an empty group. A range is trimmed,
// and text that is not a range is kept but flagged invalid.
INSTANTIATE_TEST_SUITE_P(Cases, NetworkDialogForm,
    testing::Values(NetworkCase{"emptyPort", "", "224.0.0.192", "", values(41286, "224.0.0.192", std::nullopt)},
        NetworkCase{"zeroPort", "0", "224.0.0.192", "", values(41286, "224.0.0.192", std::nullopt)},
        NetworkCase{"portTooLarge", "70000", "224.0.0.192", "", values(41286, "224.0.0.192", std::nullopt)},
        NetworkCase{"portKept", " 50123 ", "224.0.0.192", "", values(50123, "224.0.0.192", std::nullopt)},
        NetworkCase{"groupWithPort", "41286", " 224.0.0.200:5000 ", "", values(41286, "224.0.0.200", 5000)},
        NetworkCase{"multicastPortNotANumber", "41286", "224.0.0.200:abc", "", values(41286, "224.0.0.200", std::nullopt)},
        NetworkCase{"multicastPortTooLarge", "41286", "224.0.0.200:70000", "",
            values(41286, "224.0.0.200", std::nullopt)},
        NetworkCase{"onlyAColon", "41286", ":x", "", values(41286, "", std::nullopt)},
        NetworkCase{"range", "41286", "224.0.0.192", " 192.168.1.10-50 ",
            values(41286, "224.0.0.192", std::nullopt, "192.168.1.10-50")},
        NetworkCase{"invalidRange", "41286", "224.0.0.192", "abc",
            values(41286, "224.0.0.192", std::nullopt, "abc", false)}),
    [](const testing::TestParamInfo<NetworkCase>& p) { return std::string(p.param.name); });

TEST(SettingsRules, TheGroupFieldShowsTheMulticastPortOnlyWhenOneIsSet)
{
    // A default state has no multicast port, so the text is the group alone until one is set.
    SettingsState settings;
    settings.multicastGroup = QStringLiteral("224.0.0.192");
    EXPECT_EQ(multicastGroupText(settings), QStringLiteral("224.0.0.192"));
    settings.multicastPort = 5000;
    EXPECT_EQ(multicastGroupText(settings), QStringLiteral("224.0.0.192:5000"));
}

} // namespace
} // namespace couchwave
