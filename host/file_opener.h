#pragma once

#include "core/desktop_opener.h"

#include <QCoroTask>
#include <QString>

namespace couchwave {

// Opens an existing file or folder in the application the desktop associates with it,
// handing it over as a file URL. A path that names nothing answers false and launches nothing.
QCoro::Task<bool> openLocalFile(const DesktopOpener& opener, QString path);

} // namespace couchwave
