#pragma once

#include <QCoroTask>

#include <utility>

namespace couchwave::test {

// Runs the event loop until the task finishes and returns its value (or rethrows).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline void runTask(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace couchwave::test
