#pragma once

#include <QString>

namespace couchwave {

// Opens an existing file or folder in the application the desktop associates with it.
// A path that names nothing answers false and launches nothing.
bool openLocalFile(const QString& path);

} // namespace couchwave
