#pragma once

#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace couchwave {

// What the registry knows of one certificate's recent life on the network. Times are
// monotonic milliseconds.
struct DeviceHealth
{
    // A sighting this recent keeps a device from being dropped after one failed check.
    static constexpr qint64 kRecentSightingMs = 300'000;

    std::optional<qint64> lastSuccess;
    std::optional<qint64> lastUdpSeen;
    std::optional<qint64> lastMdnsSeen;
    std::optional<qint64> lastCheck;
    int failures = 0;

    std::optional<qint64> latestSighting() const
    {
        if (lastUdpSeen && lastMdnsSeen)
            return std::max(*lastUdpSeen, *lastMdnsSeen);
        return lastUdpSeen ? lastUdpSeen : lastMdnsSeen;
    }

    bool seenRecently(qint64 now) const
    {
        const auto latest = latestSighting();
        return latest && now - *latest <= kRecentSightingMs;
    }
};

} // namespace couchwave
