#pragma once

namespace couchwave {

class StateContainer;

// Restarts discovery on every change of this device's addresses, from now on. The
// application's services call it once, as they are made; a failed restart is logged.
void restartDiscoveryOnNetworkChanges(StateContainer& container);

} // namespace couchwave
