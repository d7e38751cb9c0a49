#pragma once

#include "core/one_shot.h"

#include <QCoroTask>

#include <functional>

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

    // The handler waits for its caller's answer to be heard, however long: `then` runs the
    // moment the connection closes under the request (not when it was answered), so what
    // the hang-up decides is decided in that instant. From here on the caller must not send
    // anything before its answer: no client pipelines behind such a request, and a peer
    // that does is taken as gone, since its hang-up would wait unread behind what it sent.
    void watchHangUp(std::function<void()> then) const
    {
        m_watched = true;
        if (m_closed)
            return then();
        if (m_outcome.isOpen())
            m_onHangUp = std::move(then);
        if (m_onWatched)
            m_onWatched();
    }
    bool isWatched() const { return m_watched; }

    // The server's side.
    // Told when a handler starts watching.
    void onWatched(std::function<void()> watched) { m_onWatched = std::move(watched); }
    void markClosed()
    {
        if (!m_outcome.set(true))
            return;
        m_closed = true;
        if (auto then = std::exchange(m_onHangUp, {}))
            then();
    }
    void markAnswered()
    {
        m_outcome.set(false);
        m_onHangUp = {};
    }

private:
    // mutable: watching does not change the outcome, and handlers hold the watch as const.
    mutable OneShot<bool> m_outcome;
    mutable std::function<void()> m_onHangUp;
    mutable bool m_watched = false;
    std::function<void()> m_onWatched;
    bool m_closed = false;
};

} // namespace couchwave
