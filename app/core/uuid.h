#pragma once

#include <QString>

namespace couchwave {

// A random version-4 UUID in its canonical text form (lower case, with hyphens),
// drawn from the system's secure random source.
QString newUuid();

} // namespace couchwave
