#pragma once

#include <QIcon>
#include <QString>

namespace couchwave {

// The icon of the application's windows (title bars, task lists, window switchers): the icon
// theme's icon named `appId`, the one the menu entry shows, or where the theme has none (a
// build run from its folder) the one drawn at build time and embedded in the executable.
QIcon windowIcon(const QString& appId);

// Gives every window of the application that icon once the first window is on screen. The
// theme lookup and the decoding of each size then hold up neither its mapping nor its first
// frame, nor a start in the tray, which may never show a window at all.
void giveWindowsTheirIcon(const QString& appId);

} // namespace couchwave
