/*
 * Checks that a sleep tied to an owner object ends with true once its time passes, and with false
 * as soon as the owner is destroyed.
 */
#include "core/owned_sleep.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace couchwave {
namespace {

using namespace std::chrono_literals;

// Stores what the awaited sleep yields, so the test can poll the optional until it is set.
QCoro::Task<void> record(QCoro::Task<bool> sleeping, std::optional<bool>* elapsed)
{
    *elapsed = co_await sleeping;
}

TEST(OwnedSleep, EndsWhenTheTimeHasPassedOrEarlierWhenItsOwnerGoes)
{
    QObject owner;
    std::optional<bool> elapsed;
    auto sleeping = record(sleepFor(owner, 1ms), &elapsed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return elapsed.has_value(); }, 10'000));
    EXPECT_TRUE(*elapsed);

    auto going = std::make_unique<QObject>();
    std::optional<bool> cut;
    auto waiting = record(sleepFor(*going, 1h), &cut);
    // Destroying the owner must end the hour-long sleep within the ten-second wait, and the result
    // must be false.
    going.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cut.has_value(); }, 10'000));
    EXPECT_FALSE(*cut);
}

} // namespace
} // namespace couchwave
