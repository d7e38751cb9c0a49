#pragma once

#include "core/detached_task.h"
#include "core/notice_kinds.h"

#include <QString>

namespace couchwave {

// Where view models and services post on-screen notices, without knowing the window. The
// snackbar service is the real one; tests record them.
class Notices
{
public:
    virtual ~Notices() = default;

    // `message` is already translated.
    virtual void show(const QString& message, SnackbarPosition position = SnackbarPosition::bottom,
        SnackbarType type = SnackbarType::info) = 0;
    void showError(const QString& message, SnackbarPosition position = SnackbarPosition::bottom)
    {
        show(message, position, SnackbarType::error);
    }
};

// For runDetached: a failure of what the user started becomes an error notice.
inline ShowFailure errorNotice(Notices& notices)
{
    return [&notices](const QString& text) { notices.showError(text); };
}

} // namespace couchwave
