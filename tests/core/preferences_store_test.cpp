/*
 * Tests PreferencesStore, a JSON file in the config folder read through typed getters and changed
 * through setters that return coroutine tasks. The tests cover round trips of every supported
 * type, a fixed byte-level spelling of escapes, typed reads of the wrong type, private file modes
 * and refusal of damaged files. They also cover failed writes that change neither memory nor disk,
 * refusal of writes after a reset, writes that are grouped and become visible only once durable,
 * flushing of queued writes on destruction, and cleanup of leftover temporaries. Each test runs
 * inside a TempConfigHome, so the store's default path points into a temporary folder.
 */
#include "core/preferences_store.h"

#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <vector>

namespace couchwave {
namespace {

using test::runTask;

// Returns the permission bits together with setuid, setgid and sticky, or 0 when stat fails, so a
// missing path fails the mode checks instead of stopping the test.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST(PreferencesStore, LivesInTheConfigFolder)
{
    test::TempConfigHome home;
    EXPECT_EQ(PreferencesStore::defaultFilePath(), home.preferencesPath());
}

TEST(PreferencesStore, KeepsEveryTypeAcrossReopening)
{
    test::TempConfigHome home;
    // Covers JSON escapes, control characters, a two-byte UTF-8 letter and a character outside the
    // Basic Multilingual Plane, which needs a surrogate pair.
    const QString tricky = QStringLiteral("quote \" backslash \\ newline \n tab \t bell \a é 🎬");
    {
        // Each runTask waits until its write is done, and the store is destroyed at the end of the
        // block before the file is reopened.
        auto store = PreferencesStore::open();
        runTask(store->setBool(QStringLiteral("flag"), true));
        runTask(store->setInt(QStringLiteral("color"), 4279592384));
        // 9007199254740993 is 2^53+1, which a double cannot hold exactly, so reading it back
        // unchanged shows integers are kept as 64-bit integers.
        runTask(store->setInt(QStringLiteral("big"), 9007199254740993));
        runTask(store->setInt(QStringLiteral("negative"), -5));
        runTask(store->setDouble(QStringLiteral("whole_real"), 1.0));
        runTask(store->setDouble(QStringLiteral("real"), 12.625));
        runTask(store->setString(QStringLiteral("text"), tricky));
        runTask(store->setStringList(QStringLiteral("list"), {QStringLiteral("a"), tricky}));
        runTask(store->setStringList(QStringLiteral("empty"), {}));
    }
    // The file is plain JSON any reader understands.
    EXPECT_TRUE(QJsonDocument::fromJson(home.readPreferences()).isObject());

    const auto store = PreferencesStore::open();
    EXPECT_EQ(store->getBool(QStringLiteral("flag")), true);
    EXPECT_EQ(store->getInt(QStringLiteral("color")), 4279592384);
    EXPECT_EQ(store->getInt(QStringLiteral("big")), 9007199254740993);
    EXPECT_EQ(store->getInt(QStringLiteral("negative")), -5);
    EXPECT_EQ(store->getDouble(QStringLiteral("whole_real")), 1.0);
    // A whole real reads as an integer, and an integer reads as a double, so whole numbers convert
    // in both directions.
    EXPECT_EQ(store->getInt(QStringLiteral("whole_real")), 1);
    EXPECT_EQ(store->getDouble(QStringLiteral("color")), 4279592384.0);
    EXPECT_EQ(store->getDouble(QStringLiteral("real")), 12.625);
    EXPECT_EQ(store->getString(QStringLiteral("text")), tricky);
    EXPECT_EQ(store->getStringList(QStringLiteral("list")), QStringList({QStringLiteral("a"), tricky}));
    EXPECT_EQ(store->getStringList(QStringLiteral("empty")), QStringList());
    // Nine keys were set; the empty list counts as one, so an empty list is stored rather than
    // dropped.
    EXPECT_EQ(store->keys().size(), 9);
}

// The file keeps its own spelling of every escape (backspace and form feed as \u escapes,
// DEL and non-ASCII as they are), and a file in that spelling is written back byte for byte.
TEST(PreferencesStore, WritesTheFileInItsOwnSpelling)
{
    test::TempConfigHome home;
    const QByteArray file = "{\n"
                            "  \"list\": [\"a\\\"b\", \"\\u0008\\u000c\\u0001\"],\n"
                            "  \"q\\\\k\": \"tab\\tline\\nret\\r\\u0008\\u000c\\u001f\x7f \xc3\xa9 \xf0\x9f\x8e\xac\"\n"
                            "}\n";
    {
        auto store = PreferencesStore::open();
        runTask(store->setString(QStringLiteral("q\\k"), QStringLiteral("tab\tline\nret\r\b\f\x1f\x7f é 🎬")));
        runTask(store->setStringList(QStringLiteral("list"), {QStringLiteral("a\"b"), QStringLiteral("\b\f\x01")}));
    }
    EXPECT_EQ(home.readPreferences(), file);

    home.writePreferences(file);
    auto store = PreferencesStore::open();
    // Setting and then removing a key forces two full rewrites, and the bytes must come back
    // identical to the hand-written file.
    runTask(store->setBool(QStringLiteral("flag"), true));
    runTask(store->remove(QStringLiteral("flag")));
    EXPECT_EQ(home.readPreferences(), file);
}

TEST(PreferencesStore, TypedReadOfAnotherTypeIsAnError)
{
    test::TempConfigHome home;
    home.writePreferences(R"({"port": 41286, "ratio": 1.5, "alias": "x", "on": true, "l": []})");
    const auto store = PreferencesStore::open();

    // A missing key gives nullopt and not an error; only a key of the wrong type throws.
    EXPECT_EQ(store->getInt(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(store->typeOf(QStringLiteral("port")), PreferenceType::Int);
    EXPECT_EQ(store->typeOf(QStringLiteral("ratio")), PreferenceType::Double);
    try {
        (void)store->getString(QStringLiteral("port"));
        FAIL() << "no error";
    } catch (const PreferencesError& e) {
        EXPECT_EQ(e.kind(), PreferencesError::Kind::Type);
        // The message names the key and both types in words, with the stored type first.
        EXPECT_STREQ(e.what(), "Preference \"port\" is an integer, not a text");
    }
    EXPECT_THROW((void)store->getInt(QStringLiteral("ratio")), PreferencesError);
    EXPECT_THROW((void)store->getBool(QStringLiteral("alias")), PreferencesError);
    EXPECT_THROW((void)store->getStringList(QStringLiteral("on")), PreferencesError);
    EXPECT_THROW((void)store->getString(QStringLiteral("l")), PreferencesError);
}

TEST(PreferencesStore, CreatesPrivateFolderAndFile)
{
    test::TempConfigHome home;
    // A zero umask means the resulting modes come from the store itself and not from the process
    // mask; the second write replaces an existing file, which must still end up 0600.
    const mode_t oldMask = ::umask(0);
    auto store = PreferencesStore::open();
    runTask(store->setString(QStringLiteral("key"), QStringLiteral("secret")));
    runTask(store->setString(QStringLiteral("key"), QStringLiteral("secret2")));
    ::umask(oldMask);

    EXPECT_EQ(modeOf(home.preferencesFolder()), 0700u);
    EXPECT_EQ(modeOf(home.preferencesPath()), 0600u);
}

TEST(PreferencesStore, RemoveTakesTheKeyOutOfTheFile)
{
    test::TempConfigHome home;
    auto store = PreferencesStore::open();
    runTask(store->setString(QStringLiteral("locale"), QStringLiteral("de")));
    runTask(store->setBool(QStringLiteral("grid_view"), true));
    runTask(store->remove(QStringLiteral("locale")));
    // Removing a key that was never there succeeds.
    runTask(store->remove(QStringLiteral("never_there")));

    EXPECT_FALSE(store->contains(QStringLiteral("locale")));
    // Reopening shows the removal reached the file and not only the memory.
    EXPECT_EQ(PreferencesStore::open()->keys(), QStringList{QStringLiteral("grid_view")});
}

struct BadFile
{
    // bytes is written as the file's whole content, and reason must appear in the message after
    // the path.
    const char* name;
    QByteArray bytes;
    const char* reason;
};

class PreferencesStoreBadFile : public testing::TestWithParam<BadFile>
{
};

TEST_P(PreferencesStoreBadFile, StopsOpeningNamesTheFileAndLeavesIt)
{
    test::TempConfigHome home;
    home.writePreferences(GetParam().bytes);
    try {
        (void)PreferencesStore::open();
        FAIL() << "opened";
    } catch (const PreferencesError& e) {
        EXPECT_EQ(e.kind(), PreferencesError::Kind::Read);
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Cannot read the preferences file ") + home.preferencesPath() + QStringLiteral(": ")))
            << e.what();
        EXPECT_TRUE(message.contains(QLatin1String(GetParam().reason))) << e.what();
    }
    // Whatever the failure, the damaged file must stay exactly as written.
    EXPECT_EQ(home.readPreferences(), GetParam().bytes);
}

// An empty file counts as invalid JSON; null, a nested object and a list holding a number are each
// refused as unsupported.
INSTANTIATE_TEST_SUITE_P(Cases, PreferencesStoreBadFile,
    testing::Values(BadFile{"Truncated", R"({"version": 2, "alias": "Ki)", "not valid JSON"},
        BadFile{"Empty", "", "not valid JSON"},
        BadFile{"Array", "[1, 2]", "not a JSON object"},
        BadFile{"Null", R"({"alias": null})", "\"alias\" is of an unsupported type"},
        BadFile{"Object", R"({"window": {"x": 1}})", "\"window\" is of an unsupported type"},
        BadFile{"NumberList", R"({"devices": ["a", 1]})", "\"devices\" is of an unsupported type"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PreferencesStore, AFolderInPlaceOfTheFileStopsOpening)
{
    test::TempConfigHome home;
    // A folder at the file's path must make opening throw, and the folder must be left where it
    // was.
    QDir().mkpath(home.preferencesPath());
    EXPECT_THROW((void)PreferencesStore::open(), PreferencesError);
    EXPECT_TRUE(QFileInfo(home.preferencesPath()).isDir());
}

TEST(PreferencesStore, FailedWriteLeavesValueAndFileUnchanged)
{
    test::TempConfigHome home;
    auto store = PreferencesStore::open();
    runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Kitchen")));
    const QByteArray before = home.readPreferences();

    // A file-size limit makes the write itself fail half-way, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit tiny = oldLimit;
    // A limit of 8 bytes is smaller than the file that already holds the alias, so rewriting it
    // fails partway through.
    tiny.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    bool threw = false;
    try {
        runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Living room")));
    } catch (const PreferencesError& e) {
        threw = e.kind() == PreferencesError::Kind::Write
            && QString::fromUtf8(e.what()).contains(home.preferencesPath());
    }
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    // The value in memory is still the old one, and the file is unchanged and alone, so the
    // partial temporary was removed.
    EXPECT_EQ(store->getString(QStringLiteral("alias")), QStringLiteral("Kitchen"));
    EXPECT_EQ(home.readPreferences(), before);
    EXPECT_EQ(QDir(home.preferencesFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(PreferencesStore, BlockedFolderFailsTheWrite)
{
    test::TempConfigHome home;
    auto store = PreferencesStore::open();
    runTask(store->setInt(QStringLiteral("port"), 41286));
    home.blockPreferences();
    // While the folder is blocked, both set and remove throw; after unblocking, the old value is
    // still there both in memory and on disk.
    EXPECT_THROW(runTask(store->setInt(QStringLiteral("port"), 50000)), PreferencesError);
    EXPECT_THROW(runTask(store->remove(QStringLiteral("port"))), PreferencesError);
    home.unblockPreferences();
    EXPECT_EQ(store->getInt(QStringLiteral("port")), 41286);
    EXPECT_EQ(PreferencesStore::open()->getInt(QStringLiteral("port")), 41286);
}

TEST(PreferencesStore, ResetEmptiesTheFileAndRefusesLaterWrites)
{
    test::TempConfigHome home;
    auto store = PreferencesStore::open();
    runTask(store->setString(QStringLiteral("key"), QStringLiteral("k")));
    runTask(store->setInt(QStringLiteral("version"), 2));
    runTask(store->resetAll());

    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(PreferencesStore::open()->keys().isEmpty());
    try {
        runTask(store->setInt(QStringLiteral("version"), 2));
        FAIL() << "write accepted after reset";
    } catch (const PreferencesError& e) {
        // A write after a reset is refused with its own error kind, separate from read or write
        // failures.
        EXPECT_EQ(e.kind(), PreferencesError::Kind::Refused);
    }
    EXPECT_THROW(runTask(store->remove(QStringLiteral("version"))), PreferencesError);
    // A second reset is refused too, and the refused set never shows up in memory or in the file.
    EXPECT_THROW(runTask(store->resetAll()), PreferencesError);
    EXPECT_FALSE(store->contains(QStringLiteral("version")));
    EXPECT_TRUE(PreferencesStore::open()->keys().isEmpty());
}

TEST(PreferencesStore, ChangesMadeTogetherShareWritesAndReadAsChangedOnceDurable)
{
    test::TempConfigHome home;
    auto store = PreferencesStore::open();
    // The tasks are created but not awaited yet, so all 41 changes are queued before any of them
    // completes.
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 20; ++i) {
        writes.push_back(store->setInt(QStringLiteral("n"), i));
        writes.push_back(store->setString(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)));
    }
    writes.push_back(store->remove(QStringLiteral("k3")));
    // Nothing reads as changed before the file holds it.
    EXPECT_FALSE(store->contains(QStringLiteral("n")));
    // After awaiting in order, n is 19, and k3 is gone even though it was set; the 20 keys are n
    // and k0 to k19 without k3.
    for (QCoro::Task<void>& write : writes)
        runTask(std::move(write));

    EXPECT_EQ(store->getInt(QStringLiteral("n")), 19);
    const auto reopened = PreferencesStore::open();
    EXPECT_EQ(reopened->getInt(QStringLiteral("n")), 19);
    EXPECT_EQ(reopened->getString(QStringLiteral("k19")), QStringLiteral("v19"));
    EXPECT_FALSE(reopened->contains(QStringLiteral("k3")));
    EXPECT_EQ(reopened->keys().size(), 20);
}

// Records "saved" or the exception text, so a write's result can still be seen after the store is
// gone.
QCoro::Task<void> outcomeOf(QCoro::Task<void> write, QString* outcome)
{
    try {
        co_await write;
        *outcome = QStringLiteral("saved");
    } catch (const std::exception& e) {
        *outcome = QString::fromUtf8(e.what());
    }
}

// The store's last write holds them, and their callers hear that it did rather than wait
// for ever.
TEST(PreferencesStore, ChangesStillQueuedAreWrittenWhenTheStoreClosesAndTheirCallersHearIt)
{
    test::TempConfigHome home;
    QString first;
    QString second;
    {
        auto store = PreferencesStore::open();
        auto writing = outcomeOf(store->setString(QStringLiteral("alias"), QStringLiteral("Den")), &first);
        // The first write is under way when the second change comes.
        QCoreApplication::processEvents();
        // Both tasks outlive the store, which is destroyed at the end of this block.
        auto queued = outcomeOf(store->setInt(QStringLiteral("port"), 50000), &second);
    }
    // Neither outcome may stay null, which rules out a caller left waiting on a write the closed
    // store dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isNull() && !second.isNull(); }, 10'000));
    EXPECT_EQ(first, QStringLiteral("saved"));
    EXPECT_EQ(second, QStringLiteral("saved"));
    const auto reopened = PreferencesStore::open();
    EXPECT_EQ(reopened->getString(QStringLiteral("alias")), QStringLiteral("Den"));
    EXPECT_EQ(reopened->getInt(QStringLiteral("port")), 50000);
}

TEST(PreferencesStore, RemovesOnlyTheTemporariesOfItsOwnFile)
{
    test::TempConfigHome home;
    home.writePreferences(R"({"alias": "Den"})");
    const QDir folder(home.preferencesFolder());
    // Of these five files, the two named after the store's file with a six-character suffix are
    // removed; a three- or eight-character suffix and another file's name are kept.
    for (const char* name : {"preferences.json.aB3xYz", "preferences.json.QWERTY", "preferences.json.bak",
             "preferences.json.toolong1", "other.json.aB3xYz"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto store = PreferencesStore::open();
    EXPECT_EQ(store->removeLeftoverTemporaries(), 2);
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
        QStringList({"other.json.aB3xYz", "preferences.json", "preferences.json.bak", "preferences.json.toolong1"}));
    // The cleanup must leave the real file and its content as they were.
    EXPECT_EQ(store->getString(QStringLiteral("alias")), QStringLiteral("Den"));
}

} // namespace
} // namespace couchwave
