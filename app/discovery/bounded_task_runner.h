#pragma once

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace couchwave {

// Runs queued asynchronous tasks with at most `concurrency` of them in flight and hands
// their results to one listener in completion order. Cancelling empties the queue; tasks in
// flight finish and their results are dropped.
template<typename T>
class BoundedTaskRunner
{
public:
    using Factory = std::function<QCoro::Task<T>()>;
    using Listener = std::function<void(T)>;

    BoundedTaskRunner(int concurrency, std::vector<Factory> tasks)
        : m_state(std::make_shared<State>())
        , m_concurrency(std::max(1, concurrency))
    {
        for (Factory& task : tasks)
            m_state->queue.push_back(std::move(task));
    }

    // Starts the workers and completes when the results are closed: the queue ran dry and no
    // worker is active, or the runner was cancelled and its last worker ended.
    QCoro::Task<void> run(Listener listener)
    {
        auto state = m_state;
        state->listener = std::move(listener);
        std::vector<QCoro::Task<void>> workers;
        while (!state->queue.empty() && int(workers.size()) < m_concurrency && !state->cancelled)
            workers.push_back(work(state));
        for (auto& worker : workers)
            co_await worker;
    }

    void cancel()
    {
        m_state->cancelled = true;
        m_state->queue.clear();
    }

private:
    struct State
    {
        std::deque<Factory> queue;
        Listener listener;
        bool cancelled = false;
    };

    static QCoro::Task<void> work(std::shared_ptr<State> state)
    {
        while (!state->queue.empty() && !state->cancelled) {
            Factory next = std::move(state->queue.front());
            state->queue.pop_front();
            auto running = next();
            T result = co_await running;
            if (state->cancelled)
                break;
            if (state->listener)
                state->listener(std::move(result));
        }
    }

    std::shared_ptr<State> m_state;
    int m_concurrency;
};

} // namespace couchwave
