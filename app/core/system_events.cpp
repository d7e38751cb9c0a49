#include "core/system_events.h"

#include <QMetaMethod>

namespace couchwave {

SystemEvents& SystemEvents::shared()
{
    static SystemEvents events;
    return events;
}

bool SystemEvents::hasTerminationHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&SystemEvents::terminateApp));
}

} // namespace couchwave
