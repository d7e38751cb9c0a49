#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <functional>

namespace couchwave {

// Tells the user who started a task that it failed, with the failure's own text.
using ShowFailure = std::function<void(const QString& text)>;

namespace detail {

QString failureText(std::exception_ptr failure);
void reportFailure(const QLoggingCategory& log, const QString& what, const QString& failure,
    const ShowFailure& notice);

template<typename T>
QCoro::Task<void> awaitReporting(QCoro::Task<T> task, const QLoggingCategory& log, QString what, ShowFailure notice)
{
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportFailure(log, what, detail::failureText(failure), notice);
}

} // namespace detail

// Lets `task` run on its own, with nobody waiting for it, and still reports what escapes
// it: a warning on `log` ("<what> <failure>") in every case, and `notice` with the
// failure's text where a user started it. Every task that is started and dropped goes
// through here, so no failure ends in silence. Its result, if any, is dropped.
template<typename T>
void runDetached(QCoro::Task<T> task, const QLoggingCategory& log, QString what, ShowFailure notice = {})
{
    // The coroutine keeps running after its handle is dropped, and frees itself at its end.
    (void)detail::awaitReporting(std::move(task), log, std::move(what), std::move(notice));
}

} // namespace couchwave
