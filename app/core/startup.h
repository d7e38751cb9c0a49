#pragma once

#include "core/state_container.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace couchwave {

inline constexpr const char* kApplicationName = "Couchwave";

// The start-up sequence, each step awaited before the next:
//   1. the log level from the arguments and the console log printer;
//   2. loadPersistence: the opened and migrated store, the TLS identity, the device name;
//   3. the decoded-image cache limit;
//   4. the state container with the start-up values (the store, the raw device
//      information, the arguments, the dynamic colours), initialised.
// The steps of the later subsystems join between 2 and 3 in this order: the translations
// preload, the hand-off to a running instance (which returns none), the tray, the window
// manager, the window's brightness and geometry, and showing the window. Throws what a
// step throws; start-up then ends without a view.
QCoro::Task<std::unique_ptr<StateContainer>> runStartup(QStringList arguments);

// The App's entry point, called by the host's main() once the QApplication exists, with
// the process's arguments without the program. Runs start-up on the event loop and then
// the loop until the application quits; a failed start-up is logged and ends the process
// with exit code 1. Returns the exit code.
int runApplication(const QStringList& arguments);

} // namespace couchwave
