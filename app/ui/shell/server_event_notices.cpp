#include "ui/shell/server_event_notices.h"

#include "protocol/server_events_notifier.h"
#include "ui/shell/accessibility_permission.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"

namespace couchwave {

ServerEventNotices::ServerEventNotices(ServerEventsNotifier& events, const PlatformChannel& channel, QObject* parent)
    : QObject(parent)
    , m_events(events)
    , m_channel(channel)
{
    // Only events from now on: an older one was for a window that is gone.
    if (m_events.state())
        m_lastId = m_events.state()->id;
    connect(&m_events, &NotifierBase::stateChanged, this, &ServerEventNotices::onEvent);
}

void ServerEventNotices::onEvent()
{
    const std::optional<ServerEvent>& event = m_events.state();
    if (!event || event->id == m_lastId)
        return;
    m_lastId = event->id;
    if (event->code == QLatin1String(kAccessibilityNotPermitted) && Navigator::instance().isMounted()) {
        ensureAccessibilityPermission(m_channel);
        return;
    }
    if (event->isError)
        SnackbarService::instance().showError(event->text);
    else
        SnackbarService::instance().show(event->text);
}

} // namespace couchwave
