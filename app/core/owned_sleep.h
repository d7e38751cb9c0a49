#pragma once

#include <QCoroTask>

#include <chrono>

class QObject;

namespace couchwave {

// Waits `delay` on a timer that `owner` owns: true once the time has passed with the owner
// still there, false when the owner has gone, in which case the caller must not touch it. A plain sleep outlives its
// owner, and at the end of the process it is left suspended for ever, with all it holds.
QCoro::Task<bool> sleepFor(QObject& owner, std::chrono::milliseconds delay);

} // namespace couchwave
