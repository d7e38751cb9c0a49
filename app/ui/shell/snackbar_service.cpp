#include "ui/shell/snackbar_service.h"

#include <QJSEngine>

namespace couchwave {

SnackbarService& SnackbarService::instance()
{
    static SnackbarService* service = new SnackbarService;
    return *service;
}

SnackbarService* SnackbarService::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void SnackbarService::show(const QString& message, SnackbarPosition position, SnackbarType type)
{
    m_current = SnackbarMessage{m_nextId++, type, message, position};
    Q_EMIT currentChanged();
}

void SnackbarService::dismiss(int id)
{
    if (!m_current || m_current->id != id)
        return;
    m_current.reset();
    Q_EMIT currentChanged();
}

} // namespace couchwave
