/*
 * Tests HistoryNotifier, which records media commands newest first, folds repeats into one counted
 * entry, trims the list to a clamped depth and keeps it under the "history" key of a
 * PreferencesStore. Each test runs in a temporary config home with a fake clock. The fixture opens
 * a store and builds a notifier that reads HistorySettings through a callback, so a test may
 * change settings after construction. Seeding writes raw texts to the store and then rebuilds the
 * notifier so that it loads them. Operations return QCoro tasks that runTask drives to the end,
 * and most tests then check that the stored texts equal the JSON of the published state, entry for
 * entry.
 */
#include "core/history_notifier.h"

#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace couchwave {
namespace {

using test::runTask;

// Every entry built here is outgoing and performed, with the same alias, address and status, so
// two calls with the same arguments differ in no field this helper sets; merge cases start from
// that and change one field each.
MediaHistoryEntry command(MediaAction action, const char* fingerprint = "fp1")
{
    MediaHistoryEntry e;
    e.command = action;
    e.direction = MediaHistoryDirection::outgoing;
    e.result = MediaHistoryResult::performed;
    e.fingerprint = QString::fromLatin1(fingerprint);
    e.alias = QStringLiteral("Den");
    e.ip = QStringLiteral("10.0.0.2");
    e.statusCode = 200;
    return e;
}

// A stored entry as an earlier run left it.
MediaHistoryEntry stored(int n, const char* fingerprint = "fp1")
{
    // Every stored entry carries the next command, so only id and timestamp tell them apart.
    MediaHistoryEntry e = command(MediaAction::next, fingerprint);
    e.id = QStringLiteral("stored%1").arg(n);
    // Entry n is n seconds before a fixed UTC time, so stored0 is the newest and higher numbers
    // are older, which matches the newest-first order storeEntries writes.
    e.timestamp = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(-n);
    return e;
}

// Shared setup for the persistence tests; HistoryDepth derives from it to reuse the same store and
// notifier.
class History : public testing::Test
{
protected:
    void storeRaw(const QStringList& texts)
    {
        runTask(store->setStringList(QStringLiteral("history"), texts));
        // The notifier built at construction loaded the list before this write, so it is replaced
        // to make the seeded texts its starting state.
        notifier = makeNotifier();
    }
    void storeEntries(int count)
    {
        QStringList texts;
        // Writes stored0 first, so the seeded list is newest first: a count of 3 gives stored0,
        // stored1, stored2.
        for (int i = 0; i < count; ++i)
            texts.append(toJsonText(stored(i)));
        storeRaw(texts);
    }
    std::unique_ptr<HistoryNotifier> makeNotifier()
    {
        // The callback returns settings by value each time it is called, so a test that assigns to
        // settings after this line changes what later operations see.
        return std::make_unique<HistoryNotifier>(*store, [this] { return settings; }, clock);
    }
    QStringList storedTexts() const
    {
        // A separately opened store reads the key, so the check does not go through the fixture's
        // store object; a missing key reads as an empty list.
        return PreferencesStore::open()->getStringList(QStringLiteral("history")).value_or(QStringList());
    }
    QStringList publishedTexts() const
    {
        QStringList texts;
        // Uses the same serialization as the stored texts and keeps the published order, so
        // equality with storedTexts compares entries, fields and order at once.
        for (const MediaHistoryEntry& e : notifier->state())
            texts.append(toJsonText(e));
        return texts;
    }

    // Members are built in declaration order: the temporary home must exist before store opens,
    // and notifier comes last because it needs store, settings and clock.
    test::TempConfigHome home;
    test::FakeClock clock;
    HistorySettings settings;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open();
    std::unique_ptr<HistoryNotifier> notifier = makeNotifier();
};

TEST_F(History, RecordsNewestFirstAndStoresExactlyThePublishedList)
{
    EXPECT_TRUE(notifier->state().isEmpty());
    runTask(notifier->record(command(MediaAction::next)));
    clock.advance(1000);
    runTask(notifier->record(command(MediaAction::volumeUp)));

    ASSERT_EQ(notifier->state().size(), 2);
    const MediaHistoryEntry& newest = notifier->state().first();
    EXPECT_EQ(newest.command, MediaAction::volumeUp);
    // The timestamp comes from the fake clock, not the system clock, and is kept in UTC.
    EXPECT_EQ(newest.timestamp, clock.now());
    EXPECT_EQ(newest.timestamp.timeSpec(), Qt::UTC);
    EXPECT_EQ(newest.count, 1);
    // The test expects a 32-character id with no hyphens, and a different id for each recorded
    // entry.
    EXPECT_EQ(newest.id.size(), 32);
    EXPECT_FALSE(newest.id.contains(u'-'));
    EXPECT_NE(newest.id, notifier->state().last().id);
    EXPECT_EQ(storedTexts(), publishedTexts());
    // A second notifier loading the same store publishes an equal list, so what was written reads
    // back unchanged.
    EXPECT_EQ(makeNotifier()->state(), notifier->state());
}

// One row of the depth table: historyDepth is the setting, storedBefore is how many entries are
// seeded, and kept is the expected size after one more record.
struct DepthCase
{
    int historyDepth;
    int storedBefore;
    int kept;
};

class HistoryDepth : public History, public testing::WithParamInterface<DepthCase>
{
};

// The rows show the depth clamped to the range 10 to 1000 before trimming: a depth of 5 or -3
// keeps 10, 200 keeps 200, and 5000 with 1005 seeded keeps 1000.
TEST_P(HistoryDepth, AnAdditionKeepsTheClampedDepth)
{
    storeEntries(GetParam().storedBefore);
    settings.historyDepth = GetParam().historyDepth;
    runTask(notifier->record(command(MediaAction::mute)));

    // kept counts the new entry, so kept - 1 seeded entries survive: with kept 10 they are stored0
    // to stored8, and stored9 onward are dropped.
    ASSERT_EQ(notifier->state().size(), GetParam().kept);
    EXPECT_EQ(notifier->state().first().command, MediaAction::mute);
    // The oldest entries go; the rest keep their order.
    EXPECT_EQ(notifier->state().last().id, QStringLiteral("stored%1").arg(GetParam().kept - 2));
    EXPECT_EQ(storedTexts().size(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryDepth,
    testing::Values(DepthCase{5, 15, 10}, DepthCase{10, 15, 10}, DepthCase{200, 250, 200},
        DepthCase{5000, 1005, 1000}, DepthCase{-3, 20, 10}),
    [](const auto& param) {
        const int depth = param.param.historyDepth;
        // Test parameter names may hold only letters, digits and underscores, so a negative depth
        // gets a word instead of a minus sign.
        return depth < 0 ? std::string("DepthNegative") : "Depth" + std::to_string(depth);
    });

TEST_F(History, LoweringTheDepthShortensOnlyAtTheNextAddition)
{
    storeEntries(30);
    settings.historyDepth = 10;
    // Removing one of 30 entries with a depth of 10 leaves 29, because the depth is applied only
    // when an entry is added, as the next record shows.
    runTask(notifier->removeEntry(QStringLiteral("stored0")));
    EXPECT_EQ(notifier->state().size(), 29);
    runTask(notifier->record(command(MediaAction::mute)));
    EXPECT_EQ(notifier->state().size(), 10);
}

// One merge row: both entries start as command(action), then changeFirst and changeNext edit each
// copy, and merges is what sameCommand should return. The captureless lambdas in the table convert
// to these function pointers.
struct MergeCase
{
    const char* name;
    void (*changeFirst)(MediaHistoryEntry&);
    void (*changeNext)(MediaHistoryEntry&);
    MediaAction action;
    bool merges;
};

class HistoryMerge : public testing::TestWithParam<MergeCase>
{
};

TEST_P(HistoryMerge, FoldsOnlyARepeatWithoutAKnownOutcome)
{
    MediaHistoryEntry first = command(GetParam().action);
    MediaHistoryEntry next = command(GetParam().action);
    GetParam().changeFirst(first);
    GetParam().changeNext(next);
    // sameCommand is static and needs no store, so this table needs no fixture.
    EXPECT_EQ(HistoryNotifier::sameCommand(first, next), GetParam().merges);
}

// A no-op edit for the side that stays as command() built it.
void same(MediaHistoryEntry&) {}

// In these rows alias, device type and timestamp do not block a merge, while command, direction,
// result, fingerprint, address, status and reason do. A missing fingerprint matches only another
// missing one. playbackState matters only for playPause and systemMuted for mute, where a set
// value on either side blocks the merge. url and fileId must match for the open commands.
INSTANTIATE_TEST_SUITE_P(Table, HistoryMerge,
    testing::Values(MergeCase{"PlainRepeat", same, same, MediaAction::next, true},
        MergeCase{"AliasTypeAndTimeDoNotCount", same,
            [](MediaHistoryEntry& e) {
                e.alias = QStringLiteral("Renamed");
                e.deviceType = DeviceType::mac;
                e.timestamp = QDateTime::currentDateTimeUtc();
            },
            MediaAction::next, true},
        MergeCase{"OtherCommand", same, [](MediaHistoryEntry& e) { e.command = MediaAction::previous; },
            MediaAction::next, false},
        MergeCase{"OtherDirection", same, [](MediaHistoryEntry& e) { e.direction = MediaHistoryDirection::incoming; },
            MediaAction::next, false},
        MergeCase{"OtherResult", same, [](MediaHistoryEntry& e) { e.result = MediaHistoryResult::failed; },
            MediaAction::next, false},
        MergeCase{"OtherDevice", same, [](MediaHistoryEntry& e) { e.fingerprint = QStringLiteral("fp2"); },
            MediaAction::next, false},
        MergeCase{"NoDeviceAgainstOne", same, [](MediaHistoryEntry& e) { e.fingerprint.reset(); },
            MediaAction::next, false},
        MergeCase{"BothWithoutDevice", [](MediaHistoryEntry& e) { e.fingerprint.reset(); },
            [](MediaHistoryEntry& e) { e.fingerprint.reset(); }, MediaAction::next, true},
        MergeCase{"OtherAddress", same, [](MediaHistoryEntry& e) { e.ip = QStringLiteral("10.0.0.3"); },
            MediaAction::next, false},
        MergeCase{"OtherStatus", same, [](MediaHistoryEntry& e) { e.statusCode = 403; }, MediaAction::next, false},
        MergeCase{"OtherReason", same, [](MediaHistoryEntry& e) { e.reason = QStringLiteral("rate-limit"); },
            MediaAction::next, false},
        MergeCase{"PlayPauseUnknownOutcome",
            [](MediaHistoryEntry& e) { e.playbackState = MediaHistoryPlaybackState::unknown; }, same,
            MediaAction::playPause, true},
        MergeCase{"PlayPauseFirstPlaying",
            [](MediaHistoryEntry& e) { e.playbackState = MediaHistoryPlaybackState::playing; }, same,
            MediaAction::playPause, false},
        MergeCase{"PlayPauseNextPaused", same,
            [](MediaHistoryEntry& e) { e.playbackState = MediaHistoryPlaybackState::paused; },
            MediaAction::playPause, false},
        MergeCase{"PlaybackStateIgnoredForNext", same,
            [](MediaHistoryEntry& e) { e.playbackState = MediaHistoryPlaybackState::paused; }, MediaAction::next,
            true},
        MergeCase{"MuteWithoutOutcome", same, same, MediaAction::mute, true},
        MergeCase{"MuteLedToMuted", same, [](MediaHistoryEntry& e) { e.systemMuted = true; }, MediaAction::mute,
            false},
        MergeCase{"MuteLedToUnmuted", [](MediaHistoryEntry& e) { e.systemMuted = false; }, same, MediaAction::mute,
            false},
        MergeCase{"OpenUrlSameUrl", [](MediaHistoryEntry& e) { e.url = QStringLiteral("https://a.example/v"); },
            [](MediaHistoryEntry& e) { e.url = QStringLiteral("https://a.example/v"); }, MediaAction::openUrl, true},
        MergeCase{"OpenUrlOtherUrl", [](MediaHistoryEntry& e) { e.url = QStringLiteral("https://a.example/v"); },
            [](MediaHistoryEntry& e) { e.url = QStringLiteral("https://a.example/w"); }, MediaAction::openUrl, false},
        MergeCase{"OpenFileSameFile", [](MediaHistoryEntry& e) { e.fileId = QStringLiteral("f1"); },
            [](MediaHistoryEntry& e) { e.fileId = QStringLiteral("f1"); }, MediaAction::openFile, true},
        MergeCase{"OpenFileOtherFile", [](MediaHistoryEntry& e) { e.fileId = QStringLiteral("f1"); },
            [](MediaHistoryEntry& e) { e.fileId = QStringLiteral("f2"); }, MediaAction::openFile, false},
        MergeCase{"OpenFileSameFileOtherUrl",
            [](MediaHistoryEntry& e) {
                // For openFile the url still counts: the same fileId with a url on one side only
                // does not merge.
                e.fileId = QStringLiteral("f1");
                e.url = QStringLiteral("a");
            },
            [](MediaHistoryEntry& e) { e.fileId = QStringLiteral("f1"); }, MediaAction::openFile, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(History, AMergeKeepsIdAndPlaceAndCountsTheRepeat)
{
    storeEntries(3);
    runTask(notifier->record(command(MediaAction::playPause)));
    // Copied by value, because the next record changes state and a reference into it would not
    // keep the first entry's values.
    const MediaHistoryEntry first = notifier->state().first();
    clock.advance(5000);
    runTask(notifier->record(command(MediaAction::playPause)));

    // Three seeded entries plus one: the repeat folded into the newest entry instead of adding a
    // fifth.
    ASSERT_EQ(notifier->state().size(), 4);
    const MediaHistoryEntry& merged = notifier->state().first();
    EXPECT_EQ(merged.id, first.id);
    EXPECT_EQ(merged.count, 2);
    // The merged entry keeps its id and place but takes the time of the latest repeat.
    EXPECT_EQ(merged.timestamp, clock.now());
    EXPECT_EQ(storedTexts(), publishedTexts());

    MediaHistoryEntry playing = command(MediaAction::playPause);
    // A known playback outcome makes this playPause a different command, so it is added as a new
    // entry.
    playing.playbackState = MediaHistoryPlaybackState::playing;
    runTask(notifier->record(playing));
    EXPECT_EQ(notifier->state().size(), 5);
}

TEST_F(History, SaveHistoryOffStoresAndPublishesNothing)
{
    storeEntries(2);
    // The raw file bytes are compared rather than the key alone, so a change to anything stored
    // would show.
    const QByteArray before = home.readPreferences();
    settings.saveHistory = false;
    QSignalSpy spy(notifier.get(), &NotifierBase::stateChanged);
    runTask(notifier->record(command(MediaAction::mute)));
    EXPECT_EQ(spy.count(), 0);
    // The two loaded entries stay published; with saveHistory off the record neither adds to them
    // nor signals.
    EXPECT_EQ(notifier->state().size(), 2);
    EXPECT_EQ(home.readPreferences(), before);
}

TEST_F(History, RemovingKeepsTheOthersInOrder)
{
    QStringList texts;
    // Odd indices get fp2, so the six entries alternate fp1, fp2, fp1 and so on.
    for (int i = 0; i < 6; ++i)
        texts.append(toJsonText(stored(i, i % 2 ? "fp2" : "fp1")));
    storeRaw(texts);

    // The predicate picks entries to drop: every fp2 entry goes, leaving stored0, stored2 and
    // stored4, and removeEntry then takes stored2.
    runTask(notifier->mutate([](const MediaHistoryEntry& e) { return e.fingerprint == QStringLiteral("fp2"); }));
    runTask(notifier->removeEntry(QStringLiteral("stored2")));
    QStringList ids;
    for (const MediaHistoryEntry& e : notifier->state())
        ids.append(e.id);
    EXPECT_EQ(ids, QStringList({"stored0", "stored4"}));
    EXPECT_EQ(storedTexts(), publishedTexts());

    runTask(notifier->clearAll());
    EXPECT_TRUE(notifier->state().isEmpty());
    EXPECT_TRUE(storedTexts().isEmpty());
}

TEST_F(History, AFailedWriteFailsThatOperationOnly)
{
    storeEntries(2);
    const auto before = notifier->state();
    QSignalSpy spy(notifier.get(), &NotifierBase::stateChanged);
    // From here on every write to the preferences fails.
    home.blockPreferences();
    EXPECT_THROW(runTask(notifier->record(command(MediaAction::mute))), PreferencesError);
    EXPECT_THROW(runTask(notifier->clearAll()), PreferencesError);
    // Both failed operations leave the published list and the signal untouched, so the test
    // expects state to change only after its write succeeds.
    EXPECT_EQ(notifier->state(), before);
    EXPECT_EQ(spy.count(), 0);

    home.unblockPreferences();
    runTask(notifier->record(command(MediaAction::mute)));
    // Two seeded entries plus this one: the failed mute was not added later, only this record.
    EXPECT_EQ(notifier->state().size(), 3);
    EXPECT_EQ(storedTexts(), publishedTexts());
}

TEST_F(History, OperationsQueuedTogetherSeeEachOther)
{
    // All three tasks exist before any of them is run.
    auto first = notifier->record(command(MediaAction::next));
    auto second = notifier->record(command(MediaAction::next));
    auto third = notifier->record(command(MediaAction::previous));
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    ASSERT_EQ(notifier->state().size(), 2);
    // The second next folded into the first, so each queued record saw the ones queued before it;
    // previous is newest, at index 0.
    EXPECT_EQ(notifier->state()[1].count, 2);
}

TEST_F(History, AnUnreadableStoredEntryIsKeptUntilCleared)
{
    // A newer version's action this build does not know.
    QString future = toJsonText(stored(1));
    // Only the command value appears as a quoted "next" in this text, so the replacement changes
    // that value alone.
    future.replace(QStringLiteral("\"next\""), QStringLiteral("\"rewind\""));
    storeRaw({toJsonText(stored(0)), future, toJsonText(stored(2))});
    // The entry with the unknown action is left out of the published list without failing the
    // load.
    ASSERT_EQ(notifier->state().size(), 2);

    runTask(notifier->record(command(MediaAction::mute)));
    // The unreadable text stays in storage after the readable entries, through both a record and a
    // removal.
    EXPECT_EQ(storedTexts(), publishedTexts() + QStringList{future});
    runTask(notifier->removeEntry(QStringLiteral("stored0")));
    EXPECT_EQ(storedTexts(), publishedTexts() + QStringList{future});

    runTask(notifier->clearAll());
    // clearAll removes the unreadable text as well.
    EXPECT_TRUE(storedTexts().isEmpty());
}

TEST_F(History, RecordsMadeTogetherShareWritesAndThoseStillQueuedAtExitAreKept)
{
    std::vector<QCoro::Task<void>> records;
    for (const MediaAction action : {MediaAction::next, MediaAction::previous, MediaAction::volumeUp})
        records.push_back(notifier->record(command(action)));
    for (QCoro::Task<void>& record : records)
        runTask(std::move(record));
    ASSERT_EQ(notifier->state().size(), 3);
    // The records went on in creation order, so volumeUp, queued last, is the newest.
    EXPECT_EQ(notifier->state()[0].command, MediaAction::volumeUp);
    EXPECT_EQ(storedTexts(), publishedTexts());

    // Queued, not waited for, and the process ends.
    (void)notifier->record(command(MediaAction::mute));
    (void)notifier->record(command(MediaAction::fullScreen));
    // The two tasks above are never awaited. The notifier is reset before store, the object it was
    // built from, and the test expects a fresh store and notifier to find both queued records,
    // with fullScreen the newest.
    notifier.reset();
    store.reset();
    store = PreferencesStore::open();
    notifier = makeNotifier();
    ASSERT_EQ(notifier->state().size(), 5);
    EXPECT_EQ(notifier->state()[0].command, MediaAction::fullScreen);
    EXPECT_EQ(notifier->state()[1].command, MediaAction::mute);
}

} // namespace
} // namespace couchwave
