/*
 * Turns an exception that escaped a detached task into text and reports it, as a warning on the
 * given category and, when a notice is set, to the user.
 */
#include "core/detached_task.h"

#include <stdexcept>

namespace couchwave::detail {

QString failureText(std::exception_ptr failure)
{
    // Rethrowing is how the stored exception is reached. A std::exception gives its what() read as
    // UTF-8; anything else gives "Unknown error".
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void reportFailure(const QLoggingCategory& log, const QString& what, const QString& failure,
    const ShowFailure& notice)
{
    qCWarning(log).noquote() << what << failure;
    if (notice)
        notice(failure);
}

} // namespace couchwave::detail
