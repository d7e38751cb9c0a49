#pragma once

#include "ui/shell/screen_prompts.h"

#include <QObject>

namespace couchwave {

class PlatformChannel;
class ServerEventsNotifier;

// Shows what the server did for other devices as notices: each new event once (by its
// id), an error as an error notice. An event that says this application may not send keys
// runs the accessibility check instead, while the window's navigator is there to explain it.
class ServerEventNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kAccessibilityNotPermitted = "accessibilityNotPermitted";

    // All must outlive the listener.
    ServerEventNotices(ServerEventsNotifier& events, const PlatformChannel& channel, ScreenPrompts screens,
        QObject* parent = nullptr);

private:
    void onEvent();

    ServerEventsNotifier& m_events;
    const PlatformChannel& m_channel;
    ScreenPrompts m_screens;
    qint64 m_lastId = -1;
};

} // namespace couchwave
