#include "core/one_shot.h"
#include "discovery/bounded_task_runner.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace couchwave {
namespace {

using test::runTask;

TEST(BoundedTaskRunner, BoundsConcurrencyAndReportsInCompletionOrder)
{
    // Each task ends when its gate opens; the listener opens the next gate of the script,
    // so the order of completion is the script's, whatever the machine's load.
    const std::vector<int> script{1, 2, 3, 0, 4};
    std::vector<OneShot<bool>> gates(script.size());
    int active = 0;
    int peak = 0;
    std::vector<BoundedTaskRunner<int>::Factory> tasks;
    for (int i = 0; i < int(script.size()); ++i) {
        tasks.push_back([&active, &peak, &gates, i]() -> QCoro::Task<int> {
            peak = std::max(peak, ++active);
            auto opened = gates[i].wait();
            co_await opened;
            --active;
            co_return i;
        });
    }
    BoundedTaskRunner<int> runner(2, std::move(tasks));
    std::vector<int> results;
    BoundedTaskRunner<int>::Listener listener = [&](int r) {
        results.push_back(r);
        if (results.size() < script.size())
            gates[script[results.size()]].set(true);
    };
    gates[script.front()].set(true);
    runTask(runner.run(std::move(listener)));
    EXPECT_EQ(peak, 2);
    EXPECT_EQ(results, script);
}

} // namespace
} // namespace couchwave
