#pragma once

#include <QCoroTask>

namespace couchwave {

class Notices;

// Awaits a write the screen does not wait for itself: a failed one shows its reason as an
// error notice instead of vanishing with the task. `notices` must outlive the write.
QCoro::Task<void> writeOrShowError(QCoro::Task<void> writing, Notices& notices);

} // namespace couchwave
