#pragma once

#include "core/clock.h"
#include "core/platform_channel.h"
#include "core/state_container.h"
#include "core/system_events.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace couchwave {

class DesktopShell;
class RootScope;

inline constexpr const char* kApplicationName = "Couchwave";

// What the host program owns for the life of the process and lends to the App: the channel
// its handler is registered on, the system's requests, and the clock.
struct HostServices
{
    PlatformChannel& channel;
    SystemEvents& events;
    Clock& clock;
};

// The start-up sequence, each step awaited before the next:
//   1. the log level from the arguments and the console log printer;
//   2. the store's lock, so that one process runs on it (a start that finds it taken hands
//      over to the process that holds it and returns none); then loadPersistence: the
//      opened and migrated store, the TLS identity, the device name;
//   3. the languages the first screen may need, loaded one after another;
//   4. the hand-off: when an instance already runs on this machine, it is asked to show
//      its window and start-up returns none;
//   5. the decoded-image cache limit;
//   6. the state container with the start-up values (the translations, the store, the raw
//      device information, the arguments, the dynamic colours) and the host's services,
//      initialised.
// The window belongs to the root view, which needs the container (its brightness follows
// the theme setting there); it is made only when first shown, and goes when closed to the
// tray. Its shell (the saved geometry, the close button and the keys) is set up before any
// window, and places each one before it is first shown; the tray comes once the loop runs,
// after the first frame of a window shown at the start. Throws what a step throws;
// start-up then ends without a view.
QCoro::Task<std::unique_ptr<StateContainer>> runStartup(QStringList arguments, HostServices host);

// The running application: the container, the view tree and the window's shell, which go
// in this order's reverse.
struct RunningApplication
{
    RunningApplication();
    ~RunningApplication();

    std::unique_ptr<StateContainer> container;
    std::unique_ptr<RootScope> root;
    std::unique_ptr<DesktopShell> shell;
};

// Runs start-up and keeps what it made in `app`, which must outlive the loop: the root view
// inside the container, its window shown unless "/startup" or "-startup" is given. A failed
// start-up is logged and exits the loop with 1, a hand-off to a running instance with 0.
QCoro::Task<void> startApplication(QStringList arguments, HostServices host, RunningApplication* app);

// The App's entry point, called by the host's main() once the QApplication exists, with
// the process's arguments without the program. Runs start-up on the event loop, then the
// root view inside the container (its window shown unless "/startup" or "-startup" is
// given), and the loop until the application quits; a failed start-up is logged and ends
// the process with exit code 1, a hand-off to a running instance with exit code 0.
// Returns the exit code.
int runApplication(const QStringList& arguments, HostServices host);

} // namespace couchwave
