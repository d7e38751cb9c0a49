// The history tab's decisions as tables: the titles and status texts of entries, the
// device filters, the selection machine, and the repeat branches over fakes.
#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/controls/date_time_formatter.h"
#include "ui/history/history_entries.h"
#include "ui/history/history_filters.h"
#include "ui/history/history_repeat.h"
#include "ui/media/this_device_media.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include "support/case_name.h"
#include "support/device_core.h"
#include "support/fake_platform_channel_handler.h"
#include "support/run_task.h"
#include "support/settle_history.h"
#include "support/temp_config_home.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// The English table, so that the expected texts below can be written in English.
Translations english()
{
    return Translations(AppLocale::en, englishTable());
}

// A performed outgoing entry with a fixed id and a fixed UTC time; the row tests compare text
// built from that time.
MediaHistoryEntry entry(MediaAction command, MediaHistoryResult result = MediaHistoryResult::performed)
{
    MediaHistoryEntry e;
    e.id = QStringLiteral("e1");
    e.command = command;
    e.result = result;
    e.direction = MediaHistoryDirection::outgoing;
    e.timestamp = QDateTime(QDate(2026, 12, 14), QTime(15, 5, 9), Qt::UTC);
    return e;
}

// One label case; `spoken` defaults to "Performed", which is what every performed case expects.
struct LabelCase
{
    const char* name;
    MediaHistoryEntry entry;
    QString title;
    QString status;
    // What a screen reader hears of the result.
    QString spoken = QStringLiteral("Performed");
};

// Takes the entry by value, applies the change and returns the copy, so a variant can be built
// inline inside the case list.
MediaHistoryEntry with(MediaHistoryEntry e, const std::function<void(MediaHistoryEntry&)>& change)
{
    change(e);
    return e;
}

class HistoryLabels : public testing::TestWithParam<LabelCase>
{
};

TEST_P(HistoryLabels, TitleStatusAndWhatAListenerHears)
{
    const LabelCase& c = GetParam();
    EXPECT_EQ(historyEntryTitle(c.entry, english()), c.title);
    EXPECT_EQ(historyStatusText(c.entry, english()), c.status);
    EXPECT_EQ(historySpokenResult(c.entry, english()), c.spoken);
}

// The cases show how the recorded fields pick the words. A count of 3 adds "(3)" to the title
// only. With play/pause, a playing state gives "Play", a stopped one "Pause", and no state "Play /
// Pause". A mute whose systemMuted is false reads "Unmute". A failure with a reason and a code
// reads "reason (#code)" and is spoken with "Failed: " in front. A failure with nothing recorded
// reads just "Failed". An ignored entry with a code reads "Ignored (#409)".
INSTANTIATE_TEST_SUITE_P(Entries, HistoryLabels,
    testing::Values(
        LabelCase{"NextThreeTimes", with(entry(MediaAction::next), [](auto& e) { e.count = 3; }), "Next track (3)",
            "Next sent successfully"},
        LabelCase{"NextOnce", entry(MediaAction::next), "Next track", "Next sent successfully"},
        LabelCase{"PlayPausePlaying",
            with(entry(MediaAction::playPause), [](auto& e) { e.playbackState = MediaHistoryPlaybackState::playing; }),
            "Play", "Play sent successfully"},
        LabelCase{"PlayPauseStopped",
            with(entry(MediaAction::playPause), [](auto& e) { e.playbackState = MediaHistoryPlaybackState::stopped; }),
            "Pause", "Pause sent successfully"},
        LabelCase{"PlayPauseWithoutState", entry(MediaAction::playPause), "Play / Pause",
            "Play / Pause sent successfully"},
        LabelCase{"MuteWithoutState", entry(MediaAction::mute), "Mute", "Mute sent successfully"},
        LabelCase{"Unmuted", with(entry(MediaAction::mute), [](auto& e) { e.systemMuted = false; }), "Unmute",
            "Unmute sent successfully"},
        LabelCase{"OpenUrl", entry(MediaAction::openUrl), "Open URL", "URL opened successfully"},
        LabelCase{"OpenFile", entry(MediaAction::openFile), "Open file", "File opened successfully"},
        LabelCase{"NoPermission", with(entry(MediaAction::mute, MediaHistoryResult::failed), [](auto& e) {
            e.reason = QStringLiteral("no-permission");
            e.statusCode = 403;
        }), "Mute", "no-permission (#403)", "Failed: no-permission (#403)"},
        LabelCase{"FailedWithNothingRecorded", entry(MediaAction::next, MediaHistoryResult::failed), "Next track",
            "Failed", "Failed"},
        LabelCase{"IgnoredWithStatus",
            with(entry(MediaAction::next, MediaHistoryResult::ignored), [](auto& e) { e.statusCode = 409; }),
            "Next track", "Ignored (#409)", "Ignored (#409)"}),
    test::NamedCase{});

// Names of up to 32 characters are kept; longer ones are cut to 29 characters plus "..." for 32 in
// all, so 33 or 40 characters give 29 and then the dots.
TEST(HistoryNames, ShortenDeviceName)
{
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {
        {QString(32, u'a'), QString(32, u'a')},
        {QString(33, u'b'), QString(29, u'b') + QStringLiteral("...")},
        {QString(40, u'c'), QString(29, u'c') + QStringLiteral("...")},
        {QStringLiteral("Office Mac"), QStringLiteral("Office Mac")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenDeviceName(c.name), c.shown) << c.name.toStdString();
}

// A fixed format, so rows can be compared as text.
class PlainFormatter final : public DateTimeFormatter
{
public:
    // Shows the locale tag, the skeleton and the UTC time in the output, so the expected strings
    // reveal which skeleton each field used: yMd with jm in the subtitle, jms for the detail time.
    QString format(const QDateTime& time, const QString& skeleton, const QString& tag) const override
    {
        return tag + QLatin1Char(':') + skeleton + QLatin1Char(':') + time.toUTC().toString(Qt::ISODate);
    }
};

TEST(HistoryRows, SubtitleAndDetailsOfAnOutgoingUrl)
{
    MediaHistoryEntry e = entry(MediaAction::openUrl);
    e.url = QStringLiteral("https://www.example.com/watch/");
    const HistoryRowContent row = historyRowContent(e, QStringLiteral("Office Mac"), english(), PlainFormatter());
    EXPECT_EQ(row.subtitle, QStringLiteral("Office Mac • ↑ • en:yMd:2026-12-14T15:05:09Z en:jm:2026-12-14T15:05:09Z"));
    ASSERT_EQ(row.details.size(), 4);
    EXPECT_EQ(row.details[0], (HistoryDetail{HistoryDetailKind::url, QStringLiteral("example.com/watch"), e.url}));
    EXPECT_EQ(row.details[1].text, QStringLiteral("Office Mac • ↑ (Sent)"));
    EXPECT_EQ(row.details[2].text, QStringLiteral("en:yMd:2026-12-14T15:05:09Z en:jms:2026-12-14T15:05:09Z"));
    EXPECT_EQ(row.details[3].text, QStringLiteral("URL opened successfully"));

    e.direction = MediaHistoryDirection::local;
    // A local entry with no device name has just the date and time as subtitle, and one detail
    // fewer.
    const HistoryRowContent local = historyRowContent(e, std::nullopt, english(), PlainFormatter());
    EXPECT_EQ(local.subtitle, QStringLiteral("en:yMd:2026-12-14T15:05:09Z en:jm:2026-12-14T15:05:09Z"));
    EXPECT_EQ(local.details.size(), 3);
}

TEST(HistoryRows, IcuSkeletonsFollowTheLanguage)
{
    // A real ICU formatter in UTC: English gives a 12-hour time with a narrow no-break space
    // before PM, German gives day.month.year with a 24-hour time, and the detail time adds
    // seconds.
    const IcuDateTimeFormatter icu("UTC");
    const QDateTime time(QDate(2026, 12, 14), QTime(15, 5, 9), Qt::UTC);
    EXPECT_EQ(formatHistoryTime(time, icu, QStringLiteral("en")), QStringLiteral("12/14/2026 3:05\u202FPM"));
    EXPECT_EQ(formatHistoryTime(time, icu, QStringLiteral("de")), QStringLiteral("14.12.2026 15:05"));
    EXPECT_EQ(formatHistoryDetailTime(time, icu, QStringLiteral("de")), QStringLiteral("14.12.2026 15:05:09"));
}

// A null fingerprint or alias leaves that field unset, as for entries of this device or an unnamed
// one.
MediaHistoryEntry from(const char* id, const char* fingerprint, const char* alias)
{
    MediaHistoryEntry e = entry(MediaAction::next);
    e.id = QString::fromLatin1(id);
    if (fingerprint)
        e.fingerprint = QString::fromLatin1(fingerprint);
    if (alias)
        e.alias = QString::fromLatin1(alias);
    e.deviceType = DeviceType::windows;
    return e;
}

// A paired favorite; a given edited alias takes the place of the alias as the filter's name, as
// "Study" does below.
FavoriteDevice paired(const char* fingerprint, const char* alias, std::optional<QString> edited = std::nullopt)
{
    FavoriteDevice f = FavoriteDevice::create(QStringLiteral("id"), QString::fromLatin1(fingerprint),
        QStringLiteral("10.0.0.9"), 41286, QString::fromLatin1(alias), DeviceType::mac, std::nullopt, true, true, true,
        true, true, true);
    f.editedAlias = std::move(edited);
    return f;
}

// `kept` is the selection saved earlier, and `shown` is the index that restoreHistoryFilter
// returns for the new filters, where -1 means all are shown.
struct FilterCase
{
    const char* name;
    QList<MediaHistoryEntry> entries;
    QList<FavoriteDevice> favorites;
    HistoryFilterSelection kept;
    QStringList names;
    int shown;
};

class HistoryFilterBuild : public testing::TestWithParam<FilterCase>
{
};

TEST_P(HistoryFilterBuild, FiltersAndChoice)
{
    const FilterCase& c = GetParam();
    const QList<HistoryDeviceFilter> filters = buildHistoryFilters(c.entries, c.favorites, english());
    QStringList names;
    for (const HistoryDeviceFilter& f : filters)
        names.append(f.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(restoreHistoryFilter(c.kept, filters), c.shown);
}

const HistoryFilterSelection kAll{};
const HistoryFilterSelection kOnlyDen{0, 1, QStringLiteral("aa"), QStringLiteral("Den")};

// A single device is chosen on its own (0), and "aa" with "AA" make one filter. A second device
// appearing drops an old single choice to all (-1). A kept "AA" finds "aa" at index 1. Entries
// without a fingerprint gather last under "This Device". A missing alias reads "Unknown". A paired
// favorite moves to the front under its edited alias, and a choice of it follows to 0.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryFilterBuild,
    testing::Values(
        FilterCase{"OneDeviceIsChosen", {from("1", "aa", "Den"), from("2", "AA", "Den")}, {}, kAll, {"Den"}, 0},
        FilterCase{"ASecondDeviceShowsAll", {from("3", "bb", "Attic"), from("1", "aa", "Den")}, {}, kOnlyDen,
            {"Attic", "Den"}, -1},
        FilterCase{"TheChosenDeviceStaysByFingerprint", {from("3", "bb", "Attic"), from("1", "aa", "Den")}, {},
            HistoryFilterSelection{1, 2, QStringLiteral("AA"), QStringLiteral("Den")}, {"Attic", "Den"}, 1},
        FilterCase{"EntriesWithoutFingerprintGatherLast",
            {from("4", nullptr, nullptr), from("3", "bb", "Attic"), from("1", nullptr, nullptr)}, {}, kAll,
            {"Attic", "This Device"}, -1},
        FilterCase{"NoAliasIsUnknown", {from("1", "cc", nullptr)}, {}, kAll, {"Unknown"}, 0},
        FilterCase{"ANewlyPairedDeviceMovesToTheFront",
            {from("3", "bb", "Attic"), from("2", "cc", "Cellar"), from("1", "aa", "Den")},
            {paired("AA", "Den", QStringLiteral("Study"))},
            HistoryFilterSelection{2, 3, QStringLiteral("aa"), QStringLiteral("Den")}, {"Study", "Attic", "Cellar"}, 0}),
    test::NamedCase{});

TEST(HistoryFilterBuild, ThisDeviceFilterIsLinuxAndMatchesEntriesWithoutFingerprint)
{
    // The filter for entries without a fingerprint has the linux type and matches only such
    // entries, not one carrying a fingerprint.
    const QList<HistoryDeviceFilter> filters = buildHistoryFilters({from("1", nullptr, nullptr)}, {}, english());
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0].deviceType, DeviceType::linux);
    EXPECT_TRUE(matchesHistoryFilter(from("1", nullptr, nullptr), filters[0]));
    EXPECT_FALSE(matchesHistoryFilter(from("2", "aa", "Den"), filters[0]));
}

// `steps` drives a fresh machine; `mode` and the sorted `ids` are what it must end with.
struct SelectionCase
{
    const char* name;
    std::function<void(HistorySelection&)> steps;
    bool mode;
    QStringList ids;
};

const QStringList kVisible{"a", "b", "c"};

class HistorySelectionMachine : public testing::TestWithParam<SelectionCase>
{
};

TEST_P(HistorySelectionMachine, EndsWhereItShould)
{
    HistorySelection selection;
    GetParam().steps(selection);
    EXPECT_EQ(selection.mode(), GetParam().mode);
    // ids() is a set whose order is unspecified, so it is sorted before the comparison.
    QStringList ids = selection.ids().values();
    ids.sort();
    EXPECT_EQ(ids, GetParam().ids);
}

// A long press enters selection mode holding that entry, and later presses add to it without
// duplicates. Toggling off the last id ends the mode, as does inverting a full selection.
// Inverting {a} among a, b, c leaves {b, c}. exit clears everything.
INSTANTIATE_TEST_SUITE_P(Steps, HistorySelectionMachine,
    testing::Values(
        SelectionCase{"EnterWithoutEntry", [](auto& s) { s.enter(std::nullopt); }, true, {}},
        SelectionCase{"LongPressEntersWithTheEntry", [](auto& s) { s.longPress("b"); }, true, {"b"}},
        SelectionCase{"LongPressInsideAdds", [](auto& s) { s.longPress("b"); s.longPress("c"); s.longPress("c"); },
            true, {"b", "c"}},
        SelectionCase{"TogglingTheLastOffEnds", [](auto& s) { s.enter(QStringLiteral("a")); s.toggle("a"); }, false,
            {}},
        SelectionCase{"ToggleAdds", [](auto& s) { s.enter(QStringLiteral("a")); s.toggle("c"); }, true, {"a", "c"}},
        SelectionCase{"InvertWithAllSelectedEnds", [](auto& s) { s.enter(std::nullopt); s.selectAll(kVisible); s.invert(kVisible); },
            false, {}},
        SelectionCase{"InvertSelectsTheOthers", [](auto& s) { s.enter(QStringLiteral("a")); s.invert(kVisible); },
            true, {"b", "c"}},
        SelectionCase{"ExitClears", [](auto& s) { s.enter(QStringLiteral("a")); s.exit(); }, false, {}}),
    test::NamedCase{});

TEST(HistorySelectionMachine, LostEntriesAreNoticed)
{
    HistorySelection selection;
    selection.enter(QStringLiteral("a"));
    EXPECT_FALSE(selection.lostAny(kVisible));
    // lostAny is true once a selected id, here "a", is no longer among the visible ones.
    EXPECT_TRUE(selection.lostAny({"b", "c"}));
}

// Repeats over fakes: the notices and the requests to other devices are recorded, the
// history and the media library are real.
class RecordingNotices final : public Notices
{
public:
    void show(const QString& message, SnackbarPosition position, SnackbarType type) override
    {
        shown.append({message, position, type});
    }
    struct Notice
    {
        QString message;
        SnackbarPosition position;
        SnackbarType type;
    };
    QList<Notice> shown;
};

class FakeRemote final : public RemoteCommands
{
public:
    // Each request is recorded as the action's enum name, ">" and the target alias, for example
    // "next>Den".
    QCoro::Task<void> sendMediaAction(MediaAction action, Device device) override
    {
        sent.append(enumName(action) + QLatin1Char('>') + device.alias);
        co_return;
    }
    QCoro::Task<void> openUrl(Device device, QString url) override
    {
        sent.append(QStringLiteral("openUrl ") + url + QLatin1Char('>') + device.alias);
        co_return;
    }
    QCoro::Task<void> openFile(QString fileId, QString name, Device device) override
    {
        sent.append(QStringLiteral("openFile ") + fileId + QLatin1Char(' ') + name + QLatin1Char('>') + device.alias);
        co_return;
    }
    QStringList sent;
};

class HistoryRepeat : public testing::Test
{
protected:
    // The order matters: history and settings need the store, and the media folder with the mp4
    // extension is registered before BackEndMedia is built, so a file created later in that folder
    // can be found by its id.
    HistoryRepeat()
    {
        store = PreferencesStore::open();
        history = std::make_unique<HistoryNotifier>(*store, [] { return HistorySettings{}; }, clock);
        settings = std::make_unique<SettingsNotifier>(*store, texts);
        runTask(settings->addMediaFolder(media.path()));
        runTask(settings->setMediaFileExtensions({QStringLiteral("mp4")}));
        here = std::make_unique<BackEndMedia>(
            bridge, urls, *settings, mediaIds, *history, ScreenPrompts(navigator, notices, texts));
        repeater = std::make_unique<HistoryRepeater>(remote, *here, thisDevice, notices, texts);
    }

    void repeat(RepeatTarget target)
    {
        // The callback passed to repeatEntry always answers true; settleHistory then lets the
        // history finish its writes before the test reads state().
        runTask(repeater->repeatEntry(std::move(target), [] { return true; }));
        test::settleHistory(*history);
    }

    test::TempConfigHome home;
    QTemporaryDir media;
    SystemClock clock;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<HistoryNotifier> history;
    FakeRemote remote;
    test::FakeUrlLauncher urls;
    test::FakePlatformChannelHandler host;
    PlatformChannel channel{&host};
    NativeMediaBridge bridge{channel, clock};
    MediaIdTable mediaIds;
    RecordingNotices notices;
    Navigator navigator;
    TranslationSettings texts;
    // This device as others list it.
    const Notifier<Device> thisDevice{[] {
        Device me;
        me.fingerprint = QStringLiteral("me");
        me.ip = QStringLiteral("127.0.0.1");
        me.deviceType = DeviceType::linux;
        return me;
    }()};
    std::unique_ptr<SettingsNotifier> settings;
    std::unique_ptr<BackEndMedia> here;
    std::unique_ptr<HistoryRepeater> repeater;
};

// Den as a nearby device with an address, the case in which an outgoing repeat can be sent.
Device nearbyDen()
{
    Device d;
    d.alias = QStringLiteral("Den");
    d.fingerprint = QStringLiteral("aa");
    d.ip = QStringLiteral("10.0.0.2");
    return d;
}

TEST_F(HistoryRepeat, AnOutgoingEntryOfAnAbsentDeviceSaysItIsOffline)
{
    MediaHistoryEntry e = from("1", "aa", "Den");
    // No nearby device is given, so the repeat shows "Den is offline" as an error at the top and
    // sends nothing.
    repeat({e, QStringLiteral("Den"), paired("aa", "Den"), std::nullopt});
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].message, QStringLiteral("Den is offline"));
    EXPECT_EQ(notices.shown[0].type, SnackbarType::error);
    EXPECT_EQ(notices.shown[0].position, SnackbarPosition::top);
    EXPECT_TRUE(remote.sent.isEmpty());
}

TEST_F(HistoryRepeat, AnOutgoingEntryGoesToTheNearbyDevice)
{
    MediaHistoryEntry e = from("1", "aa", "Den");
    repeat({e, QStringLiteral("Den"), paired("aa", "Den"), nearbyDen()});
    // An outgoing repeat goes to the nearby device, and the notice names the command and the
    // device.
    EXPECT_EQ(remote.sent, QStringList{"next>Den"});
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].message, QStringLiteral("Next track command sent to Den"));

    e.command = MediaAction::openFile;
    e.url = QStringLiteral("film.mp4");
    e.fileId = QStringLiteral("f1");
    // An outgoing file repeat sends the file id and the name, and the notice quotes the file name.
    repeat({e, QStringLiteral("Den"), paired("aa", "Den"), nearbyDen()});
    EXPECT_EQ(remote.sent.last(), QStringLiteral("openFile f1 film.mp4>Den"));
    EXPECT_EQ(notices.shown.last().message, QStringLiteral("Opened \"film.mp4\" on Den"));
}

TEST_F(HistoryRepeat, AnUnknownFileIsLookedForOnceThenNotAvailable)
{
    MediaHistoryEntry e = from("1", "aa", "Den");
    e.direction = MediaHistoryDirection::incoming;
    e.command = MediaAction::openFile;
    e.fileId = QStringLiteral("0000");
    e.url = QStringLiteral("gone.mp4");
    // The file id matches nothing found in the media folder, so the repeat records a failed local
    // entry with reason "invalid-file", keeps the file id, says "File not available" and never
    // asks the host to open anything.
    repeat({e, QStringLiteral("Den"), std::nullopt, std::nullopt});
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].message, QStringLiteral("File not available"));
    ASSERT_EQ(history->state().size(), 1);
    const MediaHistoryEntry& recorded = history->state().first();
    EXPECT_EQ(recorded.direction, MediaHistoryDirection::local);
    EXPECT_EQ(recorded.result, MediaHistoryResult::failed);
    EXPECT_EQ(recorded.reason, QStringLiteral("invalid-file"));
    EXPECT_EQ(recorded.fileId, QStringLiteral("0000"));
    EXPECT_EQ(host.callCount(QStringLiteral("openFile")), 0);
}

TEST_F(HistoryRepeat, AFileTheScanFindsIsOpenedHere)
{
    const QString path = media.filePath(QStringLiteral("film.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    host.answer(QStringLiteral("openFile"), ChannelResult::value(true));
    MediaHistoryEntry e = from("1", "aa", "Den");
    e.direction = MediaHistoryDirection::incoming;
    e.command = MediaAction::openFile;
    // The id is derived from the canonical path, so it matches the file that the folder scan
    // finds.
    e.fileId = mediaFileId(QFileInfo(path).canonicalFilePath());
    e.url = QStringLiteral("film.mp4");
    repeat({e, QStringLiteral("Den"), std::nullopt, std::nullopt});
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].message, QStringLiteral("Opened \"film.mp4\""));
    EXPECT_EQ(notices.shown[0].type, SnackbarType::info);
    EXPECT_EQ(host.callCount(QStringLiteral("openFile")), 1);
    EXPECT_EQ(history->state().first().result, MediaHistoryResult::performed);
}

TEST_F(HistoryRepeat, AnIncomingUrlIsCheckedAndOpenedHere)
{
    MediaHistoryEntry e = from("1", "aa", "Den");
    e.direction = MediaHistoryDirection::incoming;
    e.command = MediaAction::openUrl;
    // A file URL is refused as "invalid-url" and nothing is launched; the https URL is launched,
    // the notice shows it without its scheme, and the entry is recorded as performed with this
    // device's fingerprint.
    e.url = QStringLiteral("file:///etc/passwd");
    repeat({e, QStringLiteral("Den"), std::nullopt, std::nullopt});
    EXPECT_EQ(notices.shown.last().message, QStringLiteral("Invalid URL"));
    EXPECT_TRUE(urls.launched.isEmpty());
    EXPECT_EQ(history->state().first().reason, QStringLiteral("invalid-url"));

    e.url = QStringLiteral("https://example.com/a");
    repeat({e, QStringLiteral("Den"), std::nullopt, std::nullopt});
    EXPECT_EQ(urls.launched, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});
    EXPECT_EQ(notices.shown.last().message, QStringLiteral("Opened example.com/a"));
    EXPECT_EQ(history->state().first().result, MediaHistoryResult::performed);
    EXPECT_EQ(history->state().first().fingerprint, QStringLiteral("me"));
}

TEST_F(HistoryRepeat, ALocalMuteWithoutAReadableStateRecordsNoMuteState)
{
    // The host confirms the mute without giving a readable state, so systemMuted stays unset and
    // the status reads "Mute", not "Unmute".
    host.answer(QStringLiteral("mediaMute"), ChannelResult::value(true));
    MediaHistoryEntry e = from("1", nullptr, nullptr);
    e.direction = MediaHistoryDirection::local;
    e.command = MediaAction::mute;
    repeat({e, QStringLiteral("This Device"), std::nullopt, std::nullopt});
    ASSERT_FALSE(history->state().isEmpty());
    const MediaHistoryEntry& recorded = history->state().first();
    EXPECT_EQ(recorded.systemMuted, std::nullopt);
    EXPECT_EQ(historyStatusText(recorded, english()), QStringLiteral("Mute sent successfully"));
}

} // namespace
} // namespace couchwave
