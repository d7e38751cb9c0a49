#pragma once

#include "core/platform_channel.h"
#include "protocol/native_media_bridge.h"
#include "ui/shell/screen_prompts.h"

#include <QCoroTask>
#include <QLoggingCategory>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcAccessibilityPermission)

// Asks the host whether it may post keys. When it may not, and the window of `screens` is
// there to show it in, a sheet explains why, and the user's "Open Settings" opens the system's
// settings for it. At most one such sheet shows at a time; failures are logged, never
// shown.
QCoro::Task<void> ensureAccessibilityPermission(ScreenPrompts screens, const PlatformChannel& channel);

// For this device's own actions: true, after the check above, when the failure was the
// missing permission; false at once for any other failure.
QCoro::Task<bool> handleAccessibilityError(NativeMediaException error, ScreenPrompts screens,
    const PlatformChannel& channel);

} // namespace couchwave
