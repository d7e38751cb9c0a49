#pragma once

#include <QIcon>
#include <QString>

namespace couchwave {

// The icon of the application's windows (title bars, task lists, window switchers): the icon
// theme's icon named `appId`, the one the menu entry shows, or where the theme has none (a
// build run from its folder) the one drawn at build time and embedded in the executable.
QIcon windowIcon(const QString& appId);

} // namespace couchwave
