#include "ui/shell/server_event_notices.h"

#include "core/detached_task.h"
#include "protocol/server_events_notifier.h"
#include "ui/shell/accessibility_permission.h"

// The root view's logger, defined with it (outside the namespace).
Q_DECLARE_LOGGING_CATEGORY(lcRootView)

namespace couchwave {

ServerEventNotices::ServerEventNotices(ServerEventsNotifier& events, const PlatformChannel& channel,
    ScreenPrompts screens, QObject* parent)
    : QObject(parent)
    , m_events(events)
    , m_channel(channel)
    , m_screens(screens)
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
    if (event->code == QLatin1String(kAccessibilityNotPermitted) && m_screens.screensShown()) {
        runDetached(ensureAccessibilityPermission(m_screens, m_channel),
            lcRootView(), QStringLiteral("Asking for accessibility failed:"));
        return;
    }
    m_screens.showBottomNotice(event->text, event->isError);
}

} // namespace couchwave
