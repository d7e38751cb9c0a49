// The preferences file under crashes and failing disks: a writer killed at any moment, a
// full file system and a read-only one. The disk cases mount their own file systems in a
// mount namespace of the test process, which needs root (the suite runs as root inside
// its network namespace).

#include "core/preferences_store.h"

#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace couchwave {
namespace {

using test::runTask;

// Runs the loop until `done` holds, or gives up after a limit far above any real wait.
template<typename Sender, typename Signal>
bool runUntil(const std::function<bool()>& done, Sender* source, Signal signal)
{
    constexpr int kGiveUpMs = 60'000;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(source, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    limit.start(kGiveUpMs);
    if (!done())
        loop.exec();
    return done();
}

QStringList temporariesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("preferences.json.*")}, QDir::Files | QDir::Hidden);
}

TEST(PreferencesDurability, AWriterKilledAtAnyMomentLeavesACompleteFileWithEveryCompletedWrite)
{
    constexpr int kRounds = 40;
    test::TempConfigHome home;
    const QString path = home.preferencesPath();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        qint64 completed = 0;
        QByteArray pending;
        // Varies the moment of the kill from round to round.
        const qint64 killAfter = 1 + (round * 7) % 23;
        QObject::connect(&writer, &QProcess::readyReadStandardOutput, [&] {
            pending += writer.readAllStandardOutput();
            while (pending.contains('\n')) {
                const qsizetype end = pending.indexOf('\n');
                completed = pending.left(end).toLongLong();
                pending.remove(0, end + 1);
            }
        });
        writer.start(QStringLiteral(COUCHWAVE_STORE_WRITER), {path});
        const qint64 target = completed + killAfter;
        ASSERT_TRUE(runUntil([&] { return completed >= target || writer.state() == QProcess::NotRunning; },
            &writer, &QProcess::readyReadStandardOutput));
        ASSERT_EQ(writer.state(), QProcess::Running);
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(runUntil([&] { return writer.state() == QProcess::NotRunning; }, &writer,
            &QProcess::finished));
        // What the killed writer printed last was complete before it died.
        pending += writer.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n'))
            if (!line.isEmpty())
                completed = line.toLongLong();

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isObject());
        const auto store = PreferencesStore::open(path);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(store->getInt(QStringLiteral("n%1").arg(k)).value_or(0), completed) << k;
        store->removeLeftoverTemporaries();
        EXPECT_EQ(temporariesIn(home.preferencesFolder()), QStringList());
    }
}

// Mounts in a mount namespace of this process's own. Threads started afterwards (the store's
// writer) share it; the mounts vanish with the process.
class PrivateMounts
{
public:
    static bool enter()
    {
        static const bool entered = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }

    explicit PrivateMounts(QString at)
        : m_at(std::move(at))
    {
    }
    ~PrivateMounts()
    {
        for (auto it = m_mounted.rbegin(); it != m_mounted.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }

    bool tmpfs(const char* options)
    {
        return done(::mount("tmpfs", path(), "tmpfs", 0, options));
    }
    bool readOnly()
    {
        return done(::mount(path(), path(), nullptr, MS_BIND, nullptr))
            && ::mount(nullptr, path(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool writable() { return ::mount(nullptr, path(), nullptr, MS_BIND | MS_REMOUNT, nullptr) == 0; }

private:
    const char* path() const
    {
        m_encoded = QFile::encodeName(m_at);
        return m_encoded.constData();
    }
    bool done(int result)
    {
        if (result == 0)
            m_mounted.push_back(QFile::encodeName(m_at));
        return result == 0;
    }

    QString m_at;
    mutable QByteArray m_encoded;
    std::vector<QByteArray> m_mounted;
};

// Fills the file system of `folder` up to its last byte.
void fill(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write(block.left(1)) == 1) {
    }
}

struct DiskFailure
{
    const char* name;
    // Sets the folder up before the store is opened (may mount), then makes it fail.
    std::function<bool(PrivateMounts&, const QString&)> prepare;
    std::function<bool(PrivateMounts&, const QString&)> fail;
    std::function<bool(PrivateMounts&, const QString&)> heal;
    const char* text;
};

void PrintTo(const DiskFailure& c, std::ostream* out)
{
    *out << c.name;
}

class PreferencesDiskFailure : public testing::TestWithParam<DiskFailure>
{
};

TEST_P(PreferencesDiskFailure, ReportsTheSystemsTextKeepsMemoryAndFileAndLosesNothing)
{
    if (!PrivateMounts::enter())
        GTEST_SKIP() << "needs root for a mount namespace of its own";
    const DiskFailure& c = GetParam();
    test::TempConfigHome home;
    const QString folder = home.preferencesFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    PrivateMounts mounts(folder);
    ASSERT_TRUE(c.prepare(mounts, folder));

    auto store = PreferencesStore::open();
    runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Kitchen")));
    runTask(store->setStringList(QStringLiteral("devices"), {QStringLiteral("{\"id\":\"a\"}")}));
    const QByteArray before = home.readPreferences();
    ASSERT_TRUE(c.fail(mounts, folder));

    // Changes made together share the failed write, and each reports it.
    auto renamed = store->setString(QStringLiteral("alias"), QString(8192, u'L'));
    auto paired = store->setStringList(QStringLiteral("devices"), {});
    for (QCoro::Task<void>* write : {&renamed, &paired}) {
        try {
            runTask(std::move(*write));
            ADD_FAILURE() << "the write succeeded";
        } catch (const PreferencesError& e) {
            EXPECT_EQ(e.kind(), PreferencesError::Kind::Write);
            EXPECT_EQ(e.what(),
                QStringLiteral("Cannot write the preferences file %1: %2")
                    .arg(home.preferencesPath(), QLatin1String(c.text))
                    .toStdString());
        }
    }
    EXPECT_EQ(store->getString(QStringLiteral("alias")), QStringLiteral("Kitchen"));
    EXPECT_EQ(store->getStringList(QStringLiteral("devices")), QStringList{QStringLiteral("{\"id\":\"a\"}")});
    EXPECT_EQ(home.readPreferences(), before);
    EXPECT_EQ(temporariesIn(folder), QStringList());

    // Once the disk takes writes again, the next write holds its own change and what was
    // stored before, never the failed changes.
    ASSERT_TRUE(c.heal(mounts, folder));
    runTask(store->setBool(QStringLiteral("grid_view"), true));
    const auto reopened = PreferencesStore::open();
    EXPECT_EQ(reopened->getString(QStringLiteral("alias")), QStringLiteral("Kitchen"));
    EXPECT_EQ(reopened->getStringList(QStringLiteral("devices")), QStringList{QStringLiteral("{\"id\":\"a\"}")});
    EXPECT_EQ(reopened->getBool(QStringLiteral("grid_view")), true);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferencesDiskFailure,
    testing::Values(
        DiskFailure{"FullFileSystem",
            [](PrivateMounts& m, const QString&) { return m.tmpfs("size=64k,mode=0700"); },
            [](PrivateMounts&, const QString& folder) {
                fill(folder);
                return true;
            },
            [](PrivateMounts&, const QString& folder) { return QFile::remove(folder + QStringLiteral("/filler")); },
            "No space left on device"},
        // The disk fills up in the middle of the write: the first bytes go out, the rest
        // does not, and the reason is still the system's.
        DiskFailure{"FileSystemFillsMidWrite",
            [](PrivateMounts& m, const QString&) { return m.tmpfs("size=64k,mode=0700"); },
            [](PrivateMounts&, const QString& folder) {
                QFile spare(folder + QStringLiteral("/spare"));
                if (!spare.open(QIODevice::WriteOnly) || spare.write(QByteArray(8192, 's')) != 8192)
                    return false;
                spare.close();
                fill(folder);
                return QFile::remove(folder + QStringLiteral("/spare"));
            },
            [](PrivateMounts&, const QString& folder) { return QFile::remove(folder + QStringLiteral("/filler")); },
            "No space left on device"},
        DiskFailure{"ReadOnlyFolder", [](PrivateMounts&, const QString&) { return true; },
            [](PrivateMounts& m, const QString&) { return m.readOnly(); },
            [](PrivateMounts& m, const QString&) { return m.writable(); }, "Read-only file system"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace couchwave
