#pragma once

#include "core/platform_channel.h"

#include <QCoroTask>
#include <QPointer>
#include <QWindow>

namespace couchwave {

// Whether the main window is what the user looks at: false when it is hidden or
// minimized; otherwise the host's word, and when the host cannot tell, whether the window
// has the keyboard focus.
QCoro::Task<bool> isMainWindowInFront(QPointer<QWindow> window,
    const PlatformChannel& channel = PlatformChannel::shared());

} // namespace couchwave
