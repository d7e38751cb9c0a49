/*
 * Wraps a write nobody awaits so that a thrown std::exception becomes an error notice.
 */
#include "ui/shell/write_or_show.h"

#include "ui/shell/notices.h"

#include <QString>

#include <exception>

namespace couchwave {

QCoro::Task<void> writeOrShowError(QCoro::Task<void> writing, Notices& notices)
{
    try {
        co_await writing;
    } catch (const std::exception& e) {
        // The exception's what() text is read as UTF-8.
        notices.showError(QString::fromUtf8(e.what()));
    }
}

} // namespace couchwave
