#pragma once

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <deque>

namespace couchwave {

// Coroutines await one way, as run() below does: what is awaited (a task, a future, a
// pending D-Bus call, a one-shot's wait, a sleep) is first given a name in a statement of
// its own, then awaited by it: `auto saving = store.setString(key, value); co_await saving;`.
// Never a call inside the co_await expression: GCC 12 mishandles temporaries with
// destructors there (some are destroyed twice). Never `co_await std::move(task)`: a task is
// awaited in place, so the move moves nothing and only hides that the name still owns it.
// Awaiters themselves stay in one expression: QCoro's wrappers, `co_await
// qCoro(process).waitForFinished()`, whose wait runs on the wrapper, which lives only to the
// end of its full expression; and our own (Turn below), which GCC 12 copies when they are
// awaited by name.

// Runs asynchronous operations one at a time, in the order they were queued. Each caller
// gets its own operation's result or failure; a failure never stops the chain, the next
// operation runs as usual. An operation reads the state it works on when its turn comes,
// so operations queued together see each other's results.
//
// Destroying the chain while operations wait leaves those callers waiting for good: the
// owner (a notifier of the state container) lives as long as the process.
class SaveChain
{
public:
    SaveChain() = default;
    SaveChain(const SaveChain&) = delete;
    SaveChain& operator=(const SaveChain&) = delete;

    // `operation` is a callable returning QCoro::Task<T>; it is called when its turn comes.
    template<typename Operation>
    auto run(Operation operation) -> decltype(operation())
    {
        co_await Turn{this};
        const Release release{this};
        auto running = operation();
        co_return co_await running;
    }

    bool isBusy() const { return m_busy; }

private:
    struct Turn
    {
        SaveChain* chain;

        bool await_ready() const noexcept
        {
            if (chain->m_busy)
                return false;
            chain->m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { chain->m_waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    struct Release
    {
        SaveChain* chain;
        ~Release() { chain->handOver(); }
    };

    // The next waiter resumes from the event loop, not inside the finishing operation, so
    // a long queue never nests resumptions.
    void handOver()
    {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        QMetaObject::invokeMethod(&m_context, [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    QObject m_context;
};

} // namespace couchwave
