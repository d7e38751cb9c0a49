#pragma once

#include "core/one_shot.h"

#include <QCoroTask>

#include <optional>

namespace couchwave {

// The one answer to one pairing request, which the pair route waits for. It ends once:
// approved, declined, or without an answer (the requester hung up, the time ran out, the
// route went away). Approving stores the requester before it answers, so it claims the
// answer first: from then on only the approval settles it, and a hang-up that comes while
// the record is stored no longer withdraws it. Whichever comes first, the claim or the
// hang-up, decides: a withdrawn request can no longer be approved.
class PairingAnswer
{
public:
    // Neither ended nor claimed: the user may still answer.
    bool isOpen() const { return m_outcome.isOpen() && !m_claimed; }
    // Ended by its requester's hang-up, without an answer.
    bool wasWithdrawn() const { return m_endedByWithdrawal; }

    // An approval begins; false when the request is over (or claimed already).
    bool claim()
    {
        if (!isOpen())
            return false;
        m_claimed = true;
        return true;
    }
    // The claimed approval could not be stored: the request is open again, or withdrawn now
    // when its requester hung up meanwhile.
    void unclaim()
    {
        if (!std::exchange(m_claimed, false))
            return;
        if (m_withdrawn)
            endByWithdrawal();
    }
    // Whether the approval was taken: after a claim always; unclaimed, while open.
    bool approve()
    {
        if (!m_claimed && !isOpen())
            return false;
        m_claimed = false;
        return m_outcome.set(true);
    }
    void decline()
    {
        if (isOpen())
            m_outcome.set(false);
    }
    // The requester hung up.
    void withdraw()
    {
        m_withdrawn = true;
        if (!m_claimed)
            endByWithdrawal();
    }
    // No answer will be taken (the time ran out, the route went away); a claimed approval
    // still settles it.
    void close()
    {
        if (!m_claimed)
            m_outcome.close();
    }

    // The answer once it has ended; none when it ended without one.
    QCoro::Task<std::optional<bool>> wait() const
    {
        auto waiting = m_outcome.wait();
        co_return co_await waiting;
    }

private:
    void endByWithdrawal()
    {
        if (!m_outcome.isOpen())
            return;
        m_outcome.close();
        m_endedByWithdrawal = true;
    }

    // mutable: waiting does not change the answer.
    mutable OneShot<bool> m_outcome;
    bool m_claimed = false;
    // The requester hung up (perhaps while an approval was claimed).
    bool m_withdrawn = false;
    bool m_endedByWithdrawal = false;
};

} // namespace couchwave
