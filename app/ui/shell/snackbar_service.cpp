/*
 * Keeps the single current notice: showing stamps a fresh id and replaces it, and dismissing
 * clears it only while that id still matches.
 */
#include "ui/shell/snackbar_service.h"

namespace couchwave {

std::unique_ptr<SnackbarService> createSnackbarService(StateContainer&)
{
    return std::make_unique<SnackbarService>();
}

void SnackbarService::show(const QString& message, SnackbarPosition position, SnackbarType type)
{
    m_current = SnackbarMessage{m_nextId++, type, message, position};
    Q_EMIT currentChanged();
}

void SnackbarService::dismiss(int id)
{
    // A late dismiss for a notice already replaced is ignored, so it cannot clear the newer one.
    if (!m_current || m_current->id != id)
        return;
    m_current.reset();
    Q_EMIT currentChanged();
}

} // namespace couchwave
