#pragma once

#include "core/platform_channel.h"

#include <QObject>

#include <optional>

namespace couchwave {

// Settles once: with the host's answer, or with nothing when a time limit passes first.
// The call may go on after a timeout, so whoever waits shares the waiter with it.
class AnswerWaiter final : public QObject
{
    Q_OBJECT
public:
    void answer(ChannelResult result)
    {
        if (m_settled)
            return;
        m_result.emplace(std::move(result));
        settle();
    }
    void timeOut()
    {
        if (!m_settled)
            settle();
    }

    bool isSettled() const { return m_settled; }
    const std::optional<ChannelResult>& result() const { return m_result; }

Q_SIGNALS:
    void settled();

private:
    void settle()
    {
        m_settled = true;
        Q_EMIT settled();
    }

    bool m_settled = false;
    std::optional<ChannelResult> m_result;
};

} // namespace couchwave
