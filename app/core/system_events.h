#pragma once

#include "core/state_container.h"

#include <QObject>

#include <memory>

namespace couchwave {

// The system's requests to the application that do not come as channel calls.
//
// A system quit (SIGTERM, a log-out or shut-down announced by logind) reaches the App as
// terminateApp(): the desktop shell connects to it, does its exit work (the UDP exit
// announcement among it) and then calls terminateWindow(), which lets the host end the
// program. If nothing is connected to terminateApp the host ends at once; if the answer
// does not come within a bounded wait, it ends anyway.
class SystemEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Called by the App once its exit work is done ("terminateWindow").
    void terminateWindow() { Q_EMIT terminateWindowRequested(); }

    // Called by the host when the system asks the application to quit ("terminate_app").
    void requestTermination() { Q_EMIT terminateApp(); }

    // Whether anyone in the App handles a system quit.
    bool hasTerminationHandler() const;

Q_SIGNALS:
    // "terminate_app": the system asks the application to quit.
    void terminateApp();
    // "terminateWindow": the App is done; for the host only.
    void terminateWindowRequested();
};

// The instance the host raises its events on and the App listens to: start-up lends the
// host's; without that, one of the container's own that nothing raises.
std::unique_ptr<SystemEvents> createSystemEvents(StateContainer& container);
inline constexpr Provider<SystemEvents> systemEventsProvider{"systemEventsProvider", &createSystemEvents};

} // namespace couchwave
