#pragma once

#include "core/device_records.h"
#include "protocol/pairing_answer.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace couchwave {

// One pairing request waiting for the user: the record this device would keep of the
// requester, and the channel its answer goes into. The answer reaches this request only,
// whatever request is pending by the time the user decides.
struct PairingRequest
{
    FavoriteDevice candidate;
    QString clientAddress;
    std::shared_ptr<PairingAnswer> answer;
};

// Where the user approves or declines a pairing request: the screens' pairing dialog, or a
// test. On approval it claims the answer, stores the candidate (as the user left its
// grants), then approves; a claim refused means the request is over, and nothing is stored.
// The task ends when the dialog has closed, and a dialog closed any other way has answered
// false by then. When the answer ends while the dialog is open, the request is gone (its
// requester hung up): the dialog closes and answers nothing.
class PairingDecision
{
public:
    virtual ~PairingDecision() = default;
    virtual QCoro::Task<void> decide(PairingRequest request) = 0;
};

} // namespace couchwave
