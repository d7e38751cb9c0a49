#pragma once

#include <QCoroTask>

namespace couchwave {

class PlatformChannel;

// Asks the host whether this application may send keys to others; when not, explains it in
// a sheet (at most one at a time) whose button opens the system's settings for it.
// Failures are logged on "MacosAccessibilityPermissionHelper"; nothing is shown for them.
QCoro::Task<void> ensureAccessibilityPermission(const PlatformChannel& channel);
QCoro::Task<void> ensureAccessibilityPermission();

} // namespace couchwave
