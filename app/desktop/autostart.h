#pragma once

#include <QCoroTask>

namespace couchwave {

class PlatformChannel;

// Makes the system's launch-at-login registration match `enable`, through the host: asks
// "launchAtLoginIsEnabled" and only when the answer differs calls "launchAtLoginEnable".
// True when the registration was read and, if needed, changed; false (logged on
// "AutoStartHelper") when a call failed. The stored setting is never changed here.
QCoro::Task<bool> applyAutostart(bool enable, const PlatformChannel& channel);

} // namespace couchwave
