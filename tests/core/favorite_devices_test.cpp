/*
 * Tests FavoriteDevicesNotifier against a real PreferencesStore in a temporary config home, where
 * each paired device is stored as one JSON text in the "devices" list. It checks save, refresh,
 * remove and move for order and for what a second store reads back. A failed write must leave the
 * state unchanged and emit no signal, and a change-free refresh must not write. Duplicate
 * fingerprints, unreadable entries and per-fingerprint grants are covered too. Each test gets a
 * fresh fixture, and storeRaw replaces the notifier so it starts from a hand-written list.
 */
#include "core/favorite_devices_notifier.h"

#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>

namespace couchwave {
namespace {

using test::runTask;

// Only the fingerprint and the alias vary, so two records built with the same arguments compare
// equal.
FavoriteDevice paired(const char* fingerprint, const char* alias = "Den")
{
    FavoriteDevice d = FavoriteDevice::create(QStringLiteral("0123456789abcdef0123456789abcdef"),
        QString::fromLatin1(fingerprint), QStringLiteral("10.0.0.2"), 41286, QString::fromLatin1(alias),
        DeviceType::linux, QStringLiteral("Linux"), true, true, true, true, true, true);
    d.pairId = QStringLiteral("fedcba9876543210fedcba9876543210");
    return d;
}

// The record as discovery would report it: its remoteAllow becomes the device's allow.
Device seen(const FavoriteDevice& d)
{
    return Device{d.ip, d.port, d.fingerprint, d.alias, d.deviceModel, d.deviceType, d.remoteAllow};
}

QStringList fingerprints(const QList<FavoriteDevice>& devices)
{
    QStringList out;
    for (const FavoriteDevice& d : devices)
        out.append(d.fingerprint);
    return out;
}

// SkipEmptyParts makes list("") empty rather than one empty string.
QStringList list(const char* commaSeparated)
{
    return QString::fromLatin1(commaSeparated).split(u',', Qt::SkipEmptyParts);
}

class FavoriteDevices : public testing::Test
{
protected:
    // What a fresh start would read back.
    QStringList storedTexts() const
    {
        // Opens a second store so the check reads what was written, not the notifier's memory. A
        // missing key reads as an empty list.
        return PreferencesStore::open()->getStringList(QStringLiteral("devices")).value_or(QStringList());
    }
    QList<FavoriteDevice> storedDevices() const
    {
        QList<FavoriteDevice> devices;
        for (const QString& text : storedTexts())
            devices.append(fromJsonText<FavoriteDevice>(text));
        return devices;
    }
    void seed(const QList<FavoriteDevice>& devices)
    {
        for (const FavoriteDevice& d : devices)
            runTask(notifier->save(d));
    }
    void storeRaw(const QStringList& texts)
    {
        runTask(store->setStringList(QStringLiteral("devices"), texts));
        // The notifier is rebuilt after the raw write so that its state comes from the raw list.
        notifier = std::make_unique<FavoriteDevicesNotifier>(*store);
    }

    test::TempConfigHome home;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open();
    // Members initialise in declaration order: the temporary home exists before the store opens,
    // and the store before the notifier that refers to it.
    std::unique_ptr<FavoriteDevicesNotifier> notifier = std::make_unique<FavoriteDevicesNotifier>(*store);
};

TEST_F(FavoriteDevices, NoStoredKeyIsAnEmptyList)
{
    EXPECT_TRUE(notifier->state().isEmpty());
}

TEST_F(FavoriteDevices, SaveReplacesInPlaceOrAppendsAndIsStored)
{
    seed({paired("aa"), paired("bb"), paired("cc")});
    FavoriteDevice renamed = paired("bb", "Kitchen");
    renamed.allow.volume = false;
    // Saving a known fingerprint replaces the record at its index, index 1 here. An unknown one,
    // as with "dd", is appended.
    const QList<FavoriteDevice> after = runTask(notifier->save(renamed));

    EXPECT_EQ(fingerprints(after), list("aa,bb,cc"));
    EXPECT_EQ(after[1], renamed);
    EXPECT_EQ(notifier->state(), after);
    EXPECT_EQ(storedDevices(), after);
    EXPECT_EQ(fingerprints(runTask(notifier->save(paired("dd")))), list("aa,bb,cc,dd"));
}

TEST_F(FavoriteDevices, LoadsTheStoredListInOrder)
{
    seed({paired("cc"), paired("aa")});
    // The stored order is kept as written, cc before aa, not sorted.
    EXPECT_EQ(FavoriteDevicesNotifier(*PreferencesStore::open()).state(), notifier->state());
}

TEST_F(FavoriteDevices, RefreshTakesOnlyAddressAliasAndGrants)
{
    FavoriteDevice stored = paired("aa");
    stored.editedAlias = QStringLiteral("Couch");
    stored.hideDevice = true;
    stored.allow.openUrl = false;
    seed({stored});

    Device device = seen(stored);
    device.alias = QStringLiteral("Den 2");
    device.ip = QStringLiteral("10.0.0.9");
    device.port = 50000;
    device.allow.volume = false;
    device.deviceType = DeviceType::mac;
    device.deviceModel = QStringLiteral("macOS");
    // Refresh takes only the alias, address, port and the device's allow (into remoteAllow). The
    // device type, model and the local edits — editedAlias, hideDevice and allow — stay as stored.
    const QList<FavoriteDevice> after = runTask(notifier->refresh(device));

    FavoriteDevice expected = stored;
    expected.alias = QStringLiteral("Den 2");
    expected.ip = QStringLiteral("10.0.0.9");
    expected.port = 50000;
    expected.remoteAllow.volume = false;
    EXPECT_EQ(after, QList<FavoriteDevice>{expected});
    EXPECT_EQ(storedDevices(), after);
}

// A refresh that changes nothing must not write: with writes made impossible it still
// succeeds, and the file stays byte for byte as it was.
TEST_F(FavoriteDevices, RefreshWithNothingToChangeWritesNothing)
{
    seed({paired("aa")});
    const QByteArray before = home.readPreferences();
    QSignalSpy spy(notifier.get(), &NotifierBase::stateChanged);
    home.blockPreferences();

    // Both an unchanged and an unknown device return the list while writes are blocked, so neither
    // wrote. The moved device throws, which proves the block was active.
    EXPECT_EQ(runTask(notifier->refresh(seen(paired("aa")))), QList<FavoriteDevice>{paired("aa")});
    EXPECT_EQ(runTask(notifier->refresh(seen(paired("unknown")))), QList<FavoriteDevice>{paired("aa")});
    Device moved = seen(paired("aa"));
    moved.ip = QStringLiteral("10.0.0.3");
    EXPECT_THROW(runTask(notifier->refresh(moved)), PreferencesError);

    home.unblockPreferences();
    EXPECT_EQ(home.readPreferences(), before);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(FavoriteDevices, SameFingerprintTwiceSaveAndRefreshTouchTheFirstRemoveBoth)
{
    // Duplicates must be written raw, because save would have replaced the first match.
    storeRaw({toJsonText(paired("aa", "First")), toJsonText(paired("bb")), toJsonText(paired("aa", "Second"))});

    runTask(notifier->save(paired("aa", "Saved")));
    EXPECT_EQ(notifier->state()[0].alias, QStringLiteral("Saved"));
    EXPECT_EQ(notifier->state()[2].alias, QStringLiteral("Second"));
    runTask(notifier->refresh(seen(paired("aa", "Refreshed"))));
    EXPECT_EQ(notifier->state()[0].alias, QStringLiteral("Refreshed"));
    EXPECT_EQ(notifier->state()[2].alias, QStringLiteral("Second"));

    // Remove drops every record with the fingerprint, not only the first.
    EXPECT_EQ(fingerprints(runTask(notifier->remove(QStringLiteral("aa")))), list("bb"));
    EXPECT_EQ(fingerprints(storedDevices()), list("bb"));
}

TEST_F(FavoriteDevices, RemovingAnUnknownFingerprintStillWrites)
{
    seed({paired("aa")});
    home.blockPreferences();
    // Remove writes even when nothing matched, so it throws while blocked. Once unblocked, it
    // returns the unchanged list.
    EXPECT_THROW(runTask(notifier->remove(QStringLiteral("zz"))), PreferencesError);
    home.unblockPreferences();
    EXPECT_EQ(fingerprints(runTask(notifier->remove(QStringLiteral("zz")))), list("aa"));
}

TEST_F(FavoriteDevices, FingerprintsCompareExactly)
{
    seed({paired("ab")});
    // Fingerprints are case-sensitive for both lookup and removal.
    EXPECT_EQ(notifier->find(QStringLiteral("AB")), std::nullopt);
    EXPECT_EQ(fingerprints(runTask(notifier->remove(QStringLiteral("AB")))), list("ab"));
}

struct MoveCase
{
    const char* name;
    int from;
    int to;
    const char* expected; // nullptr: the move fails
};

class FavoriteDevicesMove : public FavoriteDevices, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(FavoriteDevicesMove, ShiftsTheRecordsBetween)
{
    seed({paired("A"), paired("B"), paired("C")});
    const MoveCase& c = GetParam();
    if (!c.expected) {
        // An out-of-range index throws before anything changes, in memory or on disk.
        EXPECT_THROW(runTask(notifier->move(c.from, c.to)), std::out_of_range);
        EXPECT_EQ(fingerprints(notifier->state()), list("A,B,C"));
        EXPECT_EQ(fingerprints(storedDevices()), list("A,B,C"));
        return;
    }
    EXPECT_EQ(fingerprints(runTask(notifier->move(c.from, c.to))), list(c.expected));
    EXPECT_EQ(fingerprints(storedDevices()), list(c.expected));
}

// A move takes the record out at from and inserts it at to: FirstToLast (0→2) turns A,B,C into
// B,C,A. to must name an existing position, so 3 fails on three records.
INSTANTIATE_TEST_SUITE_P(Table, FavoriteDevicesMove,
    testing::Values(MoveCase{"FirstToLast", 0, 2, "B,C,A"}, MoveCase{"LastToFirst", 2, 0, "C,A,B"},
        MoveCase{"OneDown", 0, 1, "B,A,C"}, MoveCase{"InPlace", 1, 1, "A,B,C"},
        MoveCase{"ToPastTheEnd", 0, 3, nullptr}, MoveCase{"FromPastTheEnd", 3, 0, nullptr},
        MoveCase{"Negative", -1, 0, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FavoriteDevices, AFailedWriteFailsTheActionAndKeepsTheList)
{
    seed({paired("aa")});
    QSignalSpy spy(notifier.get(), &NotifierBase::stateChanged);
    home.blockPreferences();
    EXPECT_THROW(runTask(notifier->save(paired("bb"))), PreferencesError);
    // A move in place still writes, so it too fails while blocked.
    EXPECT_THROW(runTask(notifier->move(0, 0)), PreferencesError);
    EXPECT_EQ(fingerprints(notifier->state()), list("aa"));
    EXPECT_EQ(spy.count(), 0);

    home.unblockPreferences();
    // The failed save left no trace, so cc follows aa and bb never appears.
    EXPECT_EQ(fingerprints(runTask(notifier->save(paired("cc")))), list("aa,cc"));
    EXPECT_EQ(fingerprints(storedDevices()), list("aa,cc"));
}

TEST_F(FavoriteDevices, ActionsDispatchedTogetherSeeEachOther)
{
    // All three tasks are created before any is awaited. The move still sees both saves, turning
    // aa,bb into bb,aa.
    auto first = notifier->save(paired("aa"));
    auto second = notifier->save(paired("bb"));
    auto third = notifier->move(1, 0);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(fingerprints(runTask(std::move(third))), list("bb,aa"));
    EXPECT_EQ(fingerprints(storedDevices()), list("bb,aa"));
}

TEST_F(FavoriteDevices, AnUnreadableStoredEntryIsKeptThroughWrites)
{
    const QString unreadable = QStringLiteral(R"({"id": "x", "fingerprint": "future"})");
    const QString notJson = QStringLiteral("{truncated");
    // Entries that do not parse as a device are left out of the state but not dropped from the
    // store.
    storeRaw({unreadable, toJsonText(paired("aa")), notJson});
    EXPECT_EQ(fingerprints(notifier->state()), list("aa"));

    runTask(notifier->save(paired("bb")));
    runTask(notifier->remove(QStringLiteral("aa")));
    // After a write, the readable records come first and the unreadable texts follow in their
    // earlier order, even though one of them was first before.
    EXPECT_EQ(storedTexts(), QStringList({toJsonText(paired("bb")), unreadable, notJson}));
}

TEST_F(FavoriteDevices, GrantsFollowThePairedRecord)
{
    FavoriteDevice noVolume = paired("aa");
    noVolume.allow.volume = false;
    FavoriteDevice onlyFullScreen = paired("bb");
    onlyFullScreen.allow.playback = false;
    onlyFullScreen.allow.volume = false;
    onlyFullScreen.allow.openUrl = false;
    onlyFullScreen.allow.openFile = false;
    seed({noVolume, onlyFullScreen});

    struct Row
    {
        std::optional<QString> fingerprint;
        std::array<bool, 5> grants; // playback, volume, openUrl, openFile, fullScreen
    };
    // No fingerprint and an unpaired one both grant everything. "AA" is unpaired, because
    // fingerprints compare exactly.
    const Row rows[] = {
        {std::nullopt, {true, true, true, true, true}},
        {QStringLiteral("unpaired"), {true, true, true, true, true}},
        {QStringLiteral("AA"), {true, true, true, true, true}},
        {QStringLiteral("aa"), {true, false, true, true, true}},
        {QStringLiteral("bb"), {false, false, false, false, true}},
    };
    for (const Row& row : rows) {
        const std::optional<QString>& fp = row.fingerprint;
        // Grants come from the record's allow, the local setting, not from remoteAllow.
        const std::array<bool, 5> got{notifier->allowsPlayback(fp), notifier->allowsVolume(fp),
            notifier->allowsOpenUrl(fp), notifier->allowsOpenFile(fp), notifier->allowsFullScreen(fp)};
        EXPECT_EQ(got, row.grants) << fp.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(PermissionGroups, EveryActionHasItsGroupAndFlag)
{
    struct Row
    {
        MediaAction action;
        MediaPermission group;
    };
    const Row rows[] = {
        {MediaAction::previous, MediaPermission::playback},
        {MediaAction::playPause, MediaPermission::playback},
        {MediaAction::next, MediaPermission::playback},
        {MediaAction::volumeDown, MediaPermission::volume},
        {MediaAction::mute, MediaPermission::volume},
        {MediaAction::volumeUp, MediaPermission::volume},
        {MediaAction::openUrl, MediaPermission::openUrl},
        {MediaAction::openFile, MediaPermission::openFile},
        {MediaAction::fullScreen, MediaPermission::fullScreen},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(permissionOfAction(row.action), row.group) << enumName(row.action).toStdString();
        // A record that denies only this group denies exactly the actions of the group.
        FavoriteDevice device = paired("aa");
        // Each row denies just its own group, so every action outside that group must stay
        // allowed.
        device.allow.playback = row.group != MediaPermission::playback;
        device.allow.volume = row.group != MediaPermission::volume;
        device.allow.openUrl = row.group != MediaPermission::openUrl;
        device.allow.openFile = row.group != MediaPermission::openFile;
        device.allow.fullScreen = row.group != MediaPermission::fullScreen;
        for (const Row& other : rows)
            EXPECT_EQ(isActionAllowed(device, other.action), other.group != row.group);
    }
}

} // namespace
} // namespace couchwave
