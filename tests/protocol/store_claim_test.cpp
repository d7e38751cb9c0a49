#include "protocol/single_instance.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// A start claims its store before it reads it; the lock is the store's own, in the runtime
// folder.
class StoreClaims : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("couchwave/preferences.json"));
    test::FakeClock clock;
};

TEST_F(StoreClaims, AFreeStoreIsTakenAndHeldUntilTheClaimGoes)
{
    const QStringList lockPaths = storeLockPaths(store);
    // In the runtime folder, and beside the store.
    ASSERT_EQ(lockPaths.size(), 2);
    EXPECT_TRUE(QFileInfo(lockPaths[0]).fileName().startsWith(QStringLiteral("couchwave-")));
    EXPECT_EQ(lockPaths[1], store + QStringLiteral(".lock"));
    // Another store has other locks.
    EXPECT_NE(storeLockPaths(folder.filePath(QStringLiteral("other/preferences.json")))[0], lockPaths[0]);
    {
        StoreClaim claim = runTask(claimStore(store, clock));
        ASSERT_EQ(claim.locks.size(), 2u);
        EXPECT_FALSE(claim.handedOff);
        // The store's folder is made as the store makes it.
        EXPECT_EQ(QFileInfo(QFileInfo(store).absolutePath()).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        for (const QString& path : lockPaths) {
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            QLockFile other(path);
            EXPECT_FALSE(other.tryLock(0)) << path.toStdString();
        }
    }
    for (const QString& path : lockPaths) {
        QLockFile after(path);
        EXPECT_TRUE(after.tryLock(0)) << path.toStdString();
    }
}

// No place can hold a lock: the start ends with the reason rather than run without one.
TEST_F(StoreClaims, AStoreNoLockCanBeMadeForEndsTheStart)
{
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // A file where each folder should be (the runtime folder, the one Qt falls back to in
    // the temporary folder, the store's): not even root can make a file inside.
    for (const char* name : {"runtime", "tmp", "couchwave"})
        QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(folder.filePath(QStringLiteral("tmp"))));
    try {
        runTask(claimStore(store, clock));
        ADD_FAILURE() << "claimed";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("Cannot lock the preferences store %1: no lock file can be made in ").arg(store)))
            << e.what();
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("TMPDIR", oldTemporary);
}

class StoreClaimsHeld : public StoreClaims, public testing::WithParamInterface<int>
{
};

// The holder never answers (no server, no identity stored): the wait ends with a message
// that names the store, once the limit has passed on the clock. Either lock tells: a start
// whose runtime folder differs (another session's, or none) meets the holder beside the
// store. The start keeps none of the locks it took meanwhile.
TEST_P(StoreClaimsHeld, AStoreWhoseHolderNeverServesEndsTheStartWithAReason)
{
    // An earlier start made the store's folder.
    QDir().mkpath(QFileInfo(store).absolutePath());
    QLockFile holder(storeLockPaths(store).at(GetParam()));
    ASSERT_TRUE(holder.tryLock(0));
    bool done = false;
    QString failure;
    auto claiming = [](QString path, const Clock* on, bool* ended, QString* why) -> QCoro::Task<void> {
        try {
            auto claim = claimStore(path, *on, std::chrono::seconds(10));
            co_await claim;
        } catch (const std::exception& e) {
            *why = QString::fromUtf8(e.what());
        }
        *ended = true;
    }(store, &clock, &done, &failure);
    QTest::qWait(100);
    EXPECT_FALSE(done);
    clock.advance(10'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5'000));
    EXPECT_EQ(failure,
        QStringLiteral("Another process runs on the preferences store %1, but its server did not answer within 10 s; "
                       "if it hangs, end it and start again")
            .arg(store));
    QLockFile other(storeLockPaths(store).at(1 - GetParam()));
    EXPECT_TRUE(other.tryLock(0));
}

INSTANTIATE_TEST_SUITE_P(Locks, StoreClaimsHeld, testing::Values(0, 1),
    [](const auto& param) { return std::string(param.param == 0 ? "InTheRuntimeFolder" : "BesideTheStore"); });

// The holder ends while the start waits: the start takes the store after all.
TEST_F(StoreClaims, AStoreLeftByItsHolderIsTakenAfterAll)
{
    auto holder = std::make_unique<QLockFile>(storeLockPaths(store).first());
    ASSERT_TRUE(holder->tryLock(0));
    std::optional<StoreClaim> claimed;
    auto claiming = [](QString path, const Clock* on, std::optional<StoreClaim>* into) -> QCoro::Task<void> {
        auto claim = claimStore(path, *on);
        *into = co_await claim;
    }(store, &clock, &claimed);
    QTest::qWait(100);
    EXPECT_FALSE(claimed);
    holder.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return claimed.has_value(); }, 5'000));
    EXPECT_EQ(claimed->locks.size(), 2u);
    EXPECT_FALSE(claimed->handedOff);
}

} // namespace
} // namespace couchwave
