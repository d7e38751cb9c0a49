#pragma once

#include <QColor>

namespace couchwave {

// The system's accent colours, from which the theme builds its light scheme. Kept apart
// from the providers so QObject headers (the theme) can name it.
struct DynamicColors
{
    QColor primary;

    bool operator==(const DynamicColors&) const = default;
};

} // namespace couchwave
