#include "protocol/single_instance.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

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
    const QString lockPath = storeLockPath(store);
    EXPECT_TRUE(QFileInfo(lockPath).fileName().startsWith(QStringLiteral("couchwave-")));
    // Another store has another lock.
    EXPECT_NE(storeLockPath(folder.filePath(QStringLiteral("other/preferences.json"))), lockPath);
    {
        StoreClaim claim = runTask(claimStore(store, clock));
        ASSERT_TRUE(claim.lock);
        EXPECT_FALSE(claim.handedOff);
        EXPECT_TRUE(QFileInfo::exists(lockPath));
        QLockFile other(lockPath);
        EXPECT_FALSE(other.tryLock(0));
    }
    QLockFile after(lockPath);
    EXPECT_TRUE(after.tryLock(0));
}

// The holder never answers (no server, no identity stored): the wait ends with a message
// that names the store, once the limit has passed on the clock.
TEST_F(StoreClaims, ATakenStoreWhoseHolderNeverServesEndsTheStartWithAReason)
{
    QLockFile holder(storeLockPath(store));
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
}

// The holder ends while the start waits: the start takes the store after all.
TEST_F(StoreClaims, AStoreLeftByItsHolderIsTakenAfterAll)
{
    auto holder = std::make_unique<QLockFile>(storeLockPath(store));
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
    EXPECT_TRUE(claimed->lock);
    EXPECT_FALSE(claimed->handedOff);
}

} // namespace
} // namespace couchwave
