#include "core/save_chain.h"

#include "support/run_task.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Operations that really wait: each must still run alone and in queue order, and a
// failure must reach only its own caller.
TEST(SaveChain, RunsOneAtATimeInOrderAndOutlivesAFailure)
{
    SaveChain chain;
    QStringList events;
    const auto step = [&](QString name, std::chrono::milliseconds wait, bool fail) {
        return chain.run([&events, &chain, name, wait, fail]() -> QCoro::Task<int> {
            events.append(name + QStringLiteral(" start"));
            EXPECT_TRUE(chain.isBusy());
            QTimer timer;
            timer.start(wait);
            co_await timer;
            events.append(name + QStringLiteral(" end"));
            if (fail)
                throw std::runtime_error("write failed");
            co_return static_cast<int>(events.size());
        });
    };

    auto a = step(QStringLiteral("a"), 30ms, false);
    auto b = step(QStringLiteral("b"), 1ms, true);
    auto c = step(QStringLiteral("c"), 1ms, false);
    EXPECT_EQ(runTask(std::move(c)), 6);
    EXPECT_EQ(runTask(std::move(a)), 2);
    EXPECT_THROW(runTask(std::move(b)), std::runtime_error);
    EXPECT_EQ(events, QStringList({"a start", "a end", "b start", "b end", "c start", "c end"}));
    EXPECT_FALSE(chain.isBusy());
}

} // namespace
} // namespace couchwave
