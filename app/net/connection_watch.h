#pragma once

#include "core/one_shot.h"

#include <QCoroTask>

namespace couchwave {

// What a handler that waits long (the pair route waits for a person) can learn of the
// connection its request came on. No read limit runs while a handler awaits, so without
// this a handler would never hear that its caller gave up. Settled once: closed when the
// peer hung up, the connection failed or the server stopped before the answer went out;
// answered once the answer was sent.
class ConnectionWatch
{
public:
    bool isClosed() const { return m_closed; }
    // True once the connection has closed under the request; false once it was answered.
    QCoro::Task<bool> closed() const
    {
        auto waiting = m_outcome.wait();
        const std::optional<bool> outcome = co_await waiting;
        co_return outcome.value_or(false);
    }

    // The server's side.
    void markClosed()
    {
        if (m_outcome.set(true))
            m_closed = true;
    }
    void markAnswered() { m_outcome.set(false); }

private:
    // mutable: waiting does not change the outcome, and handlers hold the watch as const.
    mutable OneShot<bool> m_outcome;
    bool m_closed = false;
};

} // namespace couchwave
