#include "core/system_events.h"

#include <QMetaMethod>

namespace couchwave {

std::unique_ptr<SystemEvents> createSystemEvents(StateContainer&)
{
    return std::make_unique<SystemEvents>();
}

bool SystemEvents::hasTerminationHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&SystemEvents::terminateApp));
}

} // namespace couchwave
