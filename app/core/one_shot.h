#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace couchwave {

// A value that is given once and awaited by any number of waiters: the bridge between
// socket signals and the coroutine that waits for a connection, an answer or a free pooled
// slot, and the pairing route's one-answer channel. Waiters resume on a later pass of the
// event loop, never inside the signal that gave the value, so they may freely destroy the
// value's source.
template<typename T>
class OneShot
{
public:
    OneShot() = default;

    // The first value wins; later ones are ignored. Returns whether this one was taken.
    bool set(T value)
    {
        if (m_state->value || m_state->closed)
            return false;
        m_state->value = std::move(value);
        wake(m_state);
        return true;
    }

    // Ends the wait without a value; the waiter sees none.
    void close()
    {
        if (m_state->value || m_state->closed)
            return;
        m_state->closed = true;
        wake(m_state);
    }

    bool isOpen() const { return !m_state->value && !m_state->closed; }

    // Waits for the value, at most `limit` when one is given; none when the time ran out or
    // the one-shot was closed without a value. Running out of time closes it for every waiter.
    QCoro::Task<std::optional<T>> wait(std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        auto state = m_state;
        if (!state->value && !state->closed) {
            std::unique_ptr<QTimer> timer;
            if (limit) {
                timer = std::make_unique<QTimer>();
                timer->setSingleShot(true);
                timer->callOnTimeout([state] {
                    if (!state->value && !state->closed) {
                        state->closed = true;
                        wake(state);
                    }
                });
                timer->start(*limit);
            }
            Awaiter awaiter{state};
            co_await awaiter;
        }
        // A copy: QCoro's co_return moves from an lvalue, and other waiters read it too.
        std::optional<T> value = state->value;
        co_return value;
    }

private:
    struct State
    {
        std::optional<T> value;
        bool closed = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value || state->closed; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    static void wake(const std::shared_ptr<State>& state)
    {
        for (auto handle : std::exchange(state->waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace couchwave
